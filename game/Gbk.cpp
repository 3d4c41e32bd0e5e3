#include "game/Gbk.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

namespace game {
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

bool isLead(uchar c) {
    return c >= 0x81 && c <= 0xfe;
}

bool isTrail(uchar c) {
    return (c >= 0x40 && c <= 0x7e) || (c >= 0x80 && c <= 0xfe);
}

// Where the character starting at `at` ends, by GBK's shape alone: after a lead byte and its trail,
// else after one byte.
qsizetype pieceEnd(QByteArrayView bytes, qsizetype at) {
    const bool pair = isLead(uchar(bytes[at])) && at + 1 < bytes.size() && isTrail(uchar(bytes[at + 1]));
    return at + (pair ? 2 : 1);
}

} // namespace

std::optional<QByteArray> toGbk(QStringView text) {
    std::optional<QByteArray> bytes = encode(text);
    if (!bytes) return std::nullopt;
    const std::optional<QString> back = decode(*bytes);
    if (!back || *back != text) return std::nullopt;
    return bytes;
}

std::optional<QString> fromGbk(QByteArrayView bytes) {
    std::optional<QString> text = decode(bytes);
    if (!text) return std::nullopt;
    const std::optional<QByteArray> back = encode(*text);
    if (!back || *back != bytes) return std::nullopt;
    return text;
}

QString fromGbkForDisplay(QByteArrayView bytes) {
    if (std::optional<QString> whole = fromGbk(bytes)) return *whole;
    // Damaged somewhere. Halve at a character boundary until the damage is narrowed down to single
    // characters, so that a page with one bad byte costs a few conversions, not one per character,
    // and the result does not depend on how a converter resynchronises after a bad byte.
    if (pieceEnd(bytes, 0) == bytes.size()) return QString(QChar::ReplacementCharacter);
    qsizetype middle = 0;
    while (middle < bytes.size() / 2)
        middle = pieceEnd(bytes, middle);
    if (middle == bytes.size()) middle = pieceEnd(bytes, 0);
    return fromGbkForDisplay(bytes.first(middle)) + fromGbkForDisplay(bytes.sliced(middle));
}

} // namespace game
