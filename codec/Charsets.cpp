// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/Charsets.h"

#include "codec/Gb18030.h"
#include "codec/Gbk.h"

#include <QStringDecoder>

#include <algorithm>
#include <iterator>

namespace codec {
namespace {

// One row of the lookup table: a label and the charset it names. The match ignores case, so how a
// name is written here does not change what it matches.
struct Label {
    const char* name;
    Charset charset;
};

// The names browsers know for these charsets.
constexpr Label kLabels[] = {
    {"unicode-1-1-utf-8", Charset::Utf8},
    {"unicode11utf8", Charset::Utf8},
    {"unicode20utf8", Charset::Utf8},
    {"utf-8", Charset::Utf8},
    {"utf8", Charset::Utf8},
    {"x-unicode20utf8", Charset::Utf8},

    {"chinese", Charset::Gbk},
    {"csgb2312", Charset::Gbk},
    {"csiso58gb231280", Charset::Gbk},
    {"gb2312", Charset::Gbk},
    {"gb_2312", Charset::Gbk},
    {"gb_2312-80", Charset::Gbk},
    {"gbk", Charset::Gbk},
    {"iso-ir-58", Charset::Gbk},
    {"x-gbk", Charset::Gbk},
    // Windows' names for its code page 936, which servers on Windows send.
    {"cp936", Charset::Gbk},
    {"windows-936", Charset::Gbk},

    {"gb18030", Charset::Gb18030},

    {"ansi_x3.4-1968", Charset::Windows1252},
    {"ascii", Charset::Windows1252},
    {"cp1252", Charset::Windows1252},
    {"cp819", Charset::Windows1252},
    {"csisolatin1", Charset::Windows1252},
    {"ibm819", Charset::Windows1252},
    {"iso-8859-1", Charset::Windows1252},
    {"iso-ir-100", Charset::Windows1252},
    {"iso8859-1", Charset::Windows1252},
    {"iso88591", Charset::Windows1252},
    {"iso_8859-1", Charset::Windows1252},
    {"iso_8859-1:1987", Charset::Windows1252},
    {"l1", Charset::Windows1252},
    {"latin1", Charset::Windows1252},
    {"us-ascii", Charset::Windows1252},
    {"windows-1252", Charset::Windows1252},
    {"x-cp1252", Charset::Windows1252},
};

// windows-1252's 0x80..0x9F; the five bytes it leaves undefined stand for the C1 controls of the
// same number, as in ISO-8859-1 (every byte is a character).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Each byte becomes exactly one UTF-16 unit, so the string is sized to the byte count up front and
// filled in place. Bytes below 0x80 and from 0xA0 up are their own code point. Only 0x80..0x9F go
// through the table, at index byte minus 0x80; for example, 0x85 reads entry 5.
QString fromWindows1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    std::transform(bytes.begin(), bytes.end(), reinterpret_cast<char16_t*>(text.data()), [](char b) {
        const uchar c = uchar(b);
        return c >= 0x80 && c < 0xa0 ? kWindows1252High[c - 0x80] : char16_t(c);
    });
    return text;
}

} // namespace

// Surrounding blanks are trimmed, then the table is searched in order for a case-insensitive
// match. An empty or all-blank label matches no entry and gives nothing.
std::optional<Charset> charsetOfLabel(QByteArrayView label) {
    const QByteArrayView name = label.trimmed();
    const auto* found = std::find_if(std::begin(kLabels), std::end(kLabels), [&](const Label& l) {
        return name.compare(QByteArrayView(l.name), Qt::CaseInsensitive) == 0;
    });
    if (found == std::end(kLabels)) return std::nullopt;
    return found->charset;
}

// The switch covers each enumerator. The final empty return is reached only by a value outside the
// enum, such as one cast from an integer.
QString decode(Charset charset, QByteArrayView bytes) {
    switch (charset) {
    case Charset::Utf8:
        // Qt's own UTF-8 decoder, on every platform (never ICU).
        return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless).decode(bytes);
    case Charset::Gbk:
        return fromGbkForDisplay(bytes);
    case Charset::Gb18030:
        return fromGb18030ForDisplay(bytes);
    case Charset::Windows1252:
        return fromWindows1252(bytes);
    }
    return QString();
}

} // namespace codec
