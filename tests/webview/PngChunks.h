// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// PNGs made by hand, chunk by chunk, for the panel's tests and its benchmark.

#include <QByteArray>
#include <QByteArrayView>

namespace testpng {

inline QByteArray be32(quint32 v) {
    const char bytes[] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

// PNG's chunk checksum (CRC-32, as zlib computes it).
inline quint32 crc32(QByteArrayView bytes) {
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= uchar(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// One chunk of a PNG: length, type, data, checksum.
inline QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    return be32(quint32(data.size())) + type + data + be32(crc32(type + data));
}

} // namespace testpng
