// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/Gb18030.h"

#include "codec/ChineseTables.h"

namespace codec {

// Uses the shared table decoder in GB18030 mode, which also reads four-byte codes.
QString fromGb18030ForDisplay(QByteArrayView bytes) {
    return tables::decode(bytes, tables::Code::Gb18030);
}

} // namespace codec
