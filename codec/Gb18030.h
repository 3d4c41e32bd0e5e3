// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

namespace codec {

// GB18030, the Chinese standard that covers all of Unicode: GBK's one- and two-byte characters and
// more two-byte ones (codec/Gbk.h), and four-byte sequences for everything else; its 2005 mapping,
// as glibc's iconv has it. Read from tables made at build time, the same on every platform, never
// by Qt's converter (ICU on Linux, absent from the Windows build). Linear in the length; every
// byte that starts no character shows as U+FFFD, as in fromGbkForDisplay.
QString fromGb18030ForDisplay(QByteArrayView bytes);

} // namespace codec
