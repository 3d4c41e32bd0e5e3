// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace codec {

// GB18030, the Chinese standard that covers all of Unicode: GBK's one- and two-byte characters
// (codec/Gbk.h) and four-byte sequences for everything else. Written here, not asked of Qt's
// converter, which knows it only through ICU (left out of the Windows build). Linear in the length;
// every byte that starts no character shows as U+FFFD, as in fromGbkForDisplay.
QString fromGb18030ForDisplay(QByteArrayView bytes);

} // namespace codec
