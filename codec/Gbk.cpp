// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/Gbk.h"

#include "codec/ChineseTables.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

#include <algorithm>

namespace codec {
namespace {

#ifdef Q_OS_WIN
// Qt's converter knows GBK only through ICU, which the Windows build leaves out; the system's code
// page 936 is the same table. The flags make failures visible instead of papering over them:
// WC_NO_BEST_FIT_CHARS with lpUsedDefaultChar reports a character without an exact form, and
// MB_ERR_INVALID_CHARS fails on bytes the code page does not define.
constexpr UINT kGbkCodePage = 936;

std::optional<QByteArray> encode(QStringView text) {
    if (text.isEmpty()) return QByteArray();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int length = int(text.size());
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0,
                                         nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    if (WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data(), size, nullptr,
                            &usedDefault) != size ||
        usedDefault)
        return std::nullopt;
    return bytes;
}

std::optional<QString> decode(QByteArrayView bytes) {
    if (bytes.isEmpty()) return QString();
    const int length = int(bytes.size());
    const int size =
        MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0) return std::nullopt;
    QString text(size, Qt::Uninitialized);
    if (MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length,
                            reinterpret_cast<wchar_t*>(text.data()), size) != size)
        return std::nullopt;
    return text;
}
#else
std::optional<QByteArray> encode(QStringView text) {
    QStringEncoder encoder("GBK");
    QByteArray bytes = encoder(text);
    if (!encoder.isValid() || encoder.hasError()) return std::nullopt;
    return bytes;
}

// A lead byte cut off at the end is dropped without an error here; the round trip in fromGbk
// catches it.
std::optional<QString> decode(QByteArrayView bytes) {
    QStringDecoder decoder("GBK");
    QString text = decoder(bytes);
    if (!decoder.isValid() || decoder.hasError()) return std::nullopt;
    return text;
}
#endif

} // namespace

// GBK's single bytes are ASCII's. A name of those alone (the empty one of a first start among them)
// needs no converter, and so never loads ICU's, which is a megabyte and some milliseconds at start.
bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}
bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

std::optional<QByteArray> toGbk(QStringView text) {
    if (isAscii(text)) return text.toLatin1();
    std::optional<QByteArray> bytes = encode(text);
    if (!bytes) return std::nullopt;
    const std::optional<QString> back = decode(*bytes);
    if (!back || *back != text) return std::nullopt;
    return bytes;
}

std::optional<QString> fromGbk(QByteArrayView bytes) {
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    std::optional<QString> text = decode(bytes);
    if (!text) return std::nullopt;
    const std::optional<QByteArray> back = encode(*text);
    if (!back || *back != bytes) return std::nullopt;
    return text;
}

QString fromGbkForDisplay(QByteArrayView bytes) {
    // Not through the converter above: damage anywhere made it slow, and ICU and Windows read a
    // bad byte differently. The table follows glibc's iconv, which agrees with ICU on GBK's
    // characters; the user-defined areas, which a name never holds (it refuses private use), show
    // as U+FFFD here.
    return tables::decode(bytes, tables::Code::Gbk);
}

} // namespace codec
