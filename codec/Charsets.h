// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace codec {

// The charsets a page may name that the game decodes, all with its own code, so that a page reads
// the same on every platform.
enum class Charset {
    Utf8,
    Gbk, // and GB2312, which pages in practice write in its superset GBK
    Gb18030,
    Windows1252, // and ISO-8859-1 and ASCII, which browsers read as windows-1252
};

// The charset a label names, reading labels as browsers do (case and surrounding blanks do not
// count). Nothing for any other label: UTF-7 (it would hide markup from a byte scan), UTF-16,
// Big5, Shift_JIS, the ISO-2022 family and every unknown name. A caller treats those as no
// label at all, as a browser ignores a label it does not know; never as the platform's converter
// (ICU on Linux, Qt's own on Windows) would read them.
std::optional<Charset> charsetOfLabel(QByteArrayView label);

// The whole of `bytes` in `charset`, each byte that starts no character as U+FFFD; linear in the
// length. UTF-8 loses a leading byte order mark.
QString decode(Charset charset, QByteArrayView bytes);

} // namespace codec
