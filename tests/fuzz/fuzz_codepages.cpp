// SPDX-License-Identifier: GPL-3.0-or-later
// The code pages, for bytes from a page or a profile file and text from the nickname box:
// - GBK: what fromGbk reads goes back to the same bytes through toGbk, and what toGbk writes reads
//   back as the same text; the display form of any bytes is well-formed UTF-16, one character at
//   most per byte, and is fromGbk's text when the bytes are whole.
// - GB18030: its display form is well-formed, one character at most per byte, and GBK's own for
//   bytes GBK reads whole (GB18030 only adds what GBK lacks).
// - Against the system's iconv where there is one: bytes it reads whole we read the same, with no
//   mark of damage, in both code pages (see Editions for the one allowance).
#include "FuzzCheck.h"

#include "codec/Gb18030.h"
#include "codec/Gbk.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#ifdef SORVIKA_HAVE_ICONV
#include <iconv.h>

#include <vector>
#endif

namespace {

[[maybe_unused]] bool isPrivateUse(char32_t c) {
    return QChar::category(c) == QChar::Other_PrivateUse;
}

[[maybe_unused]] bool hasPrivateUse(const QList<uint>& text) {
    return std::any_of(text.begin(), text.end(), [](uint c) { return isPrivateUse(c); });
}

#ifdef SORVIKA_HAVE_ICONV
class Iconv {
public:
    explicit Iconv(const char* from) : cd_(iconv_open("UTF-32LE", from)) {}
    ~Iconv() {
        if (cd_ != iconv_t(-1)) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // The characters of bytes that are whole characters of the code page; nothing otherwise (and
    // nothing when the system does not know the code page).
    std::optional<QList<uint>> decode(QByteArrayView bytes) {
        if (cd_ == iconv_t(-1)) return std::nullopt;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::vector<char> out(size_t(bytes.size()) * 4 + 16);
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = size_t(bytes.size());
        char* at = out.data();
        size_t outLeft = out.size();
        if (iconv(cd_, &in, &inLeft, &at, &outLeft) == size_t(-1) || inLeft != 0) return std::nullopt;
        if (iconv(cd_, nullptr, nullptr, &at, &outLeft) == size_t(-1)) return std::nullopt;
        QList<uint> text;
        for (const char* c = out.data(); c < at; c += 4)
            text.append(uint(uchar(c[0])) | uint(uchar(c[1])) << 8 | uint(uchar(c[2])) << 16 |
                        uint(uchar(c[3])) << 24);
        return text;
    }

private:
    iconv_t cd_;
};

// GB18030's editions (2000, 2005, 2022) move a few characters between the private-use area and
// code points of their own, and our table and the system's may follow different ones. Every
// character on which the two disagree is found here, once, and must be private use on one side
// (anything else is a wrong entry in a table); texts are compared with those characters masked.
struct Editions {
    QSet<uint> ours;
    QSet<uint> theirs;
};

const Editions& editions(Iconv& system) {
    static const Editions found = [&system] {
        Editions e;
        const auto compare = [&](QByteArrayView sequence) {
            const std::optional<QList<uint>> theirs = system.decode(sequence);
            if (!theirs) return;
            const QList<uint> ours = codec::fromGb18030ForDisplay(sequence).toUcs4();
            FUZZ_CHECK(theirs->size() == 1 && ours.size() == 1);
            if (ours[0] == theirs->at(0)) return;
            FUZZ_CHECK(ours[0] != QChar::ReplacementCharacter);
            FUZZ_CHECK(isPrivateUse(ours[0]) || isPrivateUse(theirs->at(0)));
            e.ours.insert(ours[0]);
            e.theirs.insert(theirs->at(0));
        };
        for (int lead = 0x81; lead <= 0xfe; ++lead)
            for (int trail = 0x40; trail <= 0xfe; ++trail) {
                const char two[] = {char(lead), char(trail)};
                compare(QByteArrayView(two, 2));
            }
        // Every four-byte sequence below U+10000 (beyond them the mapping is arithmetic).
        for (int pointer = 0; pointer < 39420; ++pointer) {
            const char four[] = {char(0x81 + pointer / 12600), char(0x30 + pointer / 1260 % 10),
                                 char(0x81 + pointer / 10 % 126), char(0x30 + pointer % 10)};
            compare(QByteArrayView(four, 4));
        }
        return e;
    }();
    return found;
}

void mask(QList<uint>& text, const QSet<uint>& differing) {
    for (uint& c : text)
        if (differing.contains(c)) c = 0xE000;
}
#endif

void gbk(QByteArrayView bytes) {
    const std::optional<QString> whole = codec::fromGbk(bytes);
    const QString shown = codec::fromGbkForDisplay(bytes);
    FUZZ_CHECK(fuzz::isWellFormed(shown));
    FUZZ_CHECK(shown.size() <= bytes.size());
    if (whole) {
        // The page's table shows the user-defined areas and lone bytes as U+FFFD, where the
        // profile's converter may still read them; everywhere else the two read alike.
        if (!shown.contains(QChar::ReplacementCharacter)) FUZZ_CHECK(shown == *whole);
        FUZZ_CHECK(codec::toGbk(*whole) == bytes.toByteArray());
    }
#ifdef SORVIKA_HAVE_ICONV
    static Iconv system("GBK");
    const std::optional<QList<uint>> theirs = system.decode(bytes);
    // The system's GBK leaves out the euro at 0x80 and the user-defined areas (private use) that the
    // code page 936 of Windows and ICU include; every other whole text both read alike.
    if (theirs) FUZZ_CHECK(whole && whole->toUcs4() == *theirs);
    if (whole && !bytes.contains('\x80') && !hasPrivateUse(whole->toUcs4())) FUZZ_CHECK(theirs);
#endif
}

void gb18030(QByteArrayView bytes) {
    const QString shown = codec::fromGb18030ForDisplay(bytes);
    FUZZ_CHECK(fuzz::isWellFormed(shown));
    QList<uint> ours = shown.toUcs4();
    FUZZ_CHECK(ours.size() <= bytes.size());
    // 0x80 and 0xFF start nothing in GB18030; code page 936 reads them as one character each (the
    // euro and a private-use one).
    if (!bytes.contains('\x80') && !bytes.contains('\xff')) {
        if (const std::optional<QString> whole = codec::fromGbk(bytes)) FUZZ_CHECK(shown == *whole);
    }
#ifdef SORVIKA_HAVE_ICONV
    static Iconv system("GB18030");
    if (std::optional<QList<uint>> theirs = system.decode(bytes)) {
        FUZZ_CHECK(!ours.contains(uint(QChar::ReplacementCharacter)) || theirs->contains(0xFFFD));
        const Editions& differing = editions(system);
        mask(ours, differing.ours);
        mask(*theirs, differing.theirs);
        FUZZ_CHECK(ours == *theirs);
    }
#endif
}

// The nickname box's side: any text (UTF-16 from the input's pairs of bytes, lone surrogates and
// all) that GBK can hold comes back from its bytes as it was.
void textToGbk(QByteArrayView bytes) {
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(uchar(bytes[2 * i]) | uchar(bytes[2 * i + 1]) << 8));
    if (const std::optional<QByteArray> encoded = codec::toGbk(text)) {
        FUZZ_CHECK(fuzz::isWellFormed(text));
        FUZZ_CHECK(codec::fromGbk(*encoded) == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArrayView bytes = fuzz::bytes(data, size);
    gbk(bytes);
    gb18030(bytes);
    textToGbk(bytes);
    return 0;
}
