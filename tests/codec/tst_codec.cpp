// SPDX-License-Identifier: GPL-3.0-or-later
// The Chinese code pages against glibc's iconv over every code they have, the decoders' answers to
// damaged bytes (on every platform, where iconv is not at hand), and the charset labels pages use.
#include "codec/Charsets.h"
#include "codec/Gb18030.h"
#include "codec/Gbk.h"

#include <QTest>

#if defined(__GLIBC__)
#include <iconv.h>
// SORVIKA_HAS_ICONV is defined only under glibc, and the two iconv-oracle tests skip without it.
// The damaged, labels and decodeByCharset rows run on every platform.
#define SORVIKA_HAS_ICONV 1
#endif

#include <cstring>
#include <functional>
#include <optional>

using namespace codec;

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so rows can put spaces between
// characters to group them.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

enum class Code { Gbk, Gb18030 };

// Picks the decoder for one Code per call, so each test body runs unchanged for the GBK and
// GB18030 rows.
QString decoded(Code code, QByteArrayView bytes) {
    return code == Code::Gbk ? fromGbkForDisplay(bytes) : fromGb18030ForDisplay(bytes);
}

#ifdef SORVIKA_HAS_ICONV
// Owns one iconv descriptor that converts into UTF-32LE and closes it on destruction. Copying is
// deleted so that two objects never close the same descriptor.
class Iconv {
public:
    // iconv_open returns iconv_t(-1) when the platform lacks the encoding. Callers check isValid
    // before decode.
    explicit Iconv(Code code) : cd_(iconv_open("UTF-32LE", code == Code::Gbk ? "GBK" : "GB18030")) {}
    ~Iconv() {
        if (cd_ != iconv_t(-1)) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool isValid() const { return cd_ != iconv_t(-1); }

    // The text of bytes that are whole characters only; nothing otherwise.
    std::optional<QString> decode(QByteArrayView bytes) {
        // A call with all-null arguments resets the conversion state. One descriptor serves well
        // over a million calls in forEachSequence, and this keeps a sequence's leftovers from
        // reaching the next one.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // Each character takes at least one input byte and becomes four output bytes, so size*4 is
        // enough. The extra 4 leaves room for the flush even when the input is empty.
        QByteArray out(bytes.size() * 4 + 4, Qt::Uninitialized);
        // iconv's signature takes char**, so the const is cast away.
        char* in = const_cast<char*>(bytes.data());
        char* at = out.data();
        size_t inLeft = size_t(bytes.size()), outLeft = size_t(out.size());
        // Any one of three outcomes counts as no character: iconv's error return, input left
        // unconsumed (a trailing partial sequence), or a failing final flush.
        if (iconv(cd_, &in, &inLeft, &at, &outLeft) == size_t(-1) || inLeft != 0 ||
            iconv(cd_, nullptr, nullptr, &at, &outLeft) == size_t(-1))
            return std::nullopt;
        // Not QString::fromUcs4, which would take a leading U+FEFF for a byte order mark.
        QString text;
        // at marks the end of what iconv wrote, and each group of four bytes there is one code
        // point.
        for (const char* c = out.constData(); c < at; c += 4) {
            char32_t u;
            std::memcpy(&u, c, 4);
            // Code points beyond the BMP become a surrogate pair, so the result compares directly
            // with the decoders' QString.
            text += QChar::fromUcs4(u);
        }
        return text;
    }

private:
    iconv_t cd_;
};
#endif

// Every sequence of one and two bytes, and for GB18030 every one of the four-byte shape
// (lead, digit, lead, digit).
[[maybe_unused]] void forEachSequence(Code code, const std::function<void(QByteArrayView)>& visit) {
    // Covers all 256 single bytes, including lone leads and 0x80 and 0xFF.
    for (int b = 0; b < 0x100; ++b) {
        const char one[1] = {char(b)};
        visit(QByteArrayView(one, 1));
    }
    // Covers every lead 0x81..0xFE with any trail: 126 × 256 = 32,256 pairs, valid or not, so
    // refusals are compared too.
    for (int lead = 0x81; lead <= 0xfe; ++lead) {
        for (int trail = 0; trail < 0x100; ++trail) {
            const char two[2] = {char(lead), char(trail)};
            visit(QByteArrayView(two, 2));
        }
    }
    // GB18030 adds 126 × 10 × 126 × 10 = 1,587,600 four-byte sequences.
    if (code == Code::Gbk) return;
    for (int b1 = 0x81; b1 <= 0xfe; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2)
            for (int b3 = 0x81; b3 <= 0xfe; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4) {
                    // The array lives only for this iteration, so visit must not keep the view
                    // after it returns.
                    const char four[4] = {char(b1), char(b2), char(b3), char(b4)};
                    visit(QByteArrayView(four, 4));
                }
}

} // namespace

class TestCodec : public QObject {
    Q_OBJECT

private slots:
    // Defines one row per code page. allCodesInOneText takes the same rows.
    void everyCodeAsIconv_data() {
        QTest::addColumn<Code>("code");
        QTest::newRow("GBK") << Code::Gbk;
        QTest::newRow("GB18030") << Code::Gb18030;
    }

    // A sequence iconv decodes gives its character; one it refuses gives no character (it shows
    // as U+FFFD first).
    void everyCodeAsIconv() {
#ifndef SORVIKA_HAS_ICONV
        QSKIP("no glibc iconv here");
#else
        QFETCH(Code, code);
        Iconv oracle(code);
        QVERIFY(oracle.isValid());
        // wrong counts every mismatch, but only the first ten are described, which keeps the
        // failure message short.
        qsizetype wrong = 0, characters = 0;
        QStringList firstWrong;
        forEachSequence(code, [&](QByteArrayView bytes) {
            const std::optional<QString> expected = oracle.decode(bytes);
            const QString ours = decoded(code, bytes);
            if (expected) ++characters;
            const bool right = expected ? ours == *expected : ours.startsWith(QChar::ReplacementCharacter);
            if (right) return;
            // Each entry records the bytes in hex, our first UTF-16 unit, and iconv's first code
            // point or "none".
            if (++wrong <= 10)
                firstWrong << QStringLiteral("%1: %2, iconv %3")
                                  .arg(QString::fromLatin1(bytes.toByteArray().toHex()),
                                       QString::number(ours.at(0).unicode(), 16),
                                       expected ? QString::number(expected->toUcs4().value(0), 16) : "none");
        });
        QVERIFY2(wrong == 0, qPrintable(QString::number(wrong) + " wrong: " + firstWrong.join("; ")));
        // Sanity of the oracle: GBK's 21,791 two-byte codes, and GB18030's whole of Unicode less the
        // surrogates (its 2005 mapping leaves a few codes out, so "nearly").
        QVERIFY(characters > (code == Code::Gbk ? 21791 + 128 : 1100000));
#endif
    }

    void allCodesInOneText_data() {
        everyCodeAsIconv_data();
    }

    // Side by side, as in a page: nothing depends on what came before (a U+FEFF mid-text stays).
    void allCodesInOneText() {
#ifndef SORVIKA_HAS_ICONV
        QSKIP("no glibc iconv here");
#else
        QFETCH(Code, code);
        Iconv oracle(code);
        QVERIFY(oracle.isValid());
        QByteArray text;
        // Joins every sequence iconv accepts alone into one text. A decoder that misreads a
        // boundary between characters, or carries something from one character to the next, then
        // differs from iconv on the whole.
        forEachSequence(code, [&](QByteArrayView bytes) {
            if (oracle.decode(bytes)) text += bytes;
        });
        // Decodes the whole text in one iconv call, with the state reset first.
        const std::optional<QString> expected = oracle.decode(text);
        QVERIFY(expected);
        QVERIFY(decoded(code, text) == *expected);
#endif
    }

    // What the page decoders make of bytes that are not whole characters, and the codes where
    // GB18030 and GBK part: the same answers on every platform.
    void damaged_data() {
        QTest::addColumn<Code>("code");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const auto gb = Code::Gb18030;
        QTest::newRow("GB18030: A8BC is U+1E3F, so its old four-byte code is U+E7C7")
            << gb << hex("8135f437 a8bc") << QString::fromUcs4(U"\ue7c7\u1e3f");
        QTest::newRow("GB18030: U+FEFF mid-text") << gb << "a" + hex("84319533") + "b"
                                                  << "a\ufeffb";
        QTest::newRow("GB18030: two-byte codes GBK lacks")
            << gb << hex("a2e3 a6d9 a989 fe50 fe51") << QString::fromUcs4(U"€\ufe10\u303e\u2e81\U00020087");
        QTest::newRow("GB18030: a run of four-byte codes without characters, and after it")
            << gb << hex("82359037 82359135") << "\ufffd\u9fbc";
        QTest::newRow("GB18030: the last characters of the BMP and of Unicode, and past them")
            << gb << hex("8431a439 8431a530 e3329a35 e3329a36 fe39fe39")
            << QString::fromUcs4(U"\uffff\ufffd\U0010ffff\ufffd\ufffd");
        QTest::newRow("GB18030: a lead before markup") << gb << hex("81 3c 62 3e") << "\ufffd<b>";
        QTest::newRow("GB18030: lead, digit, then no lead")
            << gb << hex("8130 41 8130 ff 30") << "\ufffd0A\ufffd0\ufffd0";
        // An incomplete character at the end of input becomes a single U+FFFD, whether four or two
        // bytes were expected.
        QTest::newRow("GB18030: four bytes cut off by the end") << gb << "a" + hex("813081") << "a\ufffd";
        QTest::newRow("GB18030: two cut off by the end") << gb << "a" + hex("8130") << "a\ufffd";
        QTest::newRow("GB18030: 0x80 and 0xFF") << gb << hex("80 ff 41") << "\ufffd\ufffdA";
        const auto k = Code::Gbk;
        // The GBK rows show where it parts from GB18030. 0x80 alone decodes to the euro sign, and
        // codes only GB18030 has, or four-byte shapes, come out as U+FFFD.
        QTest::newRow("GBK: the one-byte euro sign") << k << hex("80 cafd") << "€数";
        QTest::newRow("GBK: codes only GB18030 has") << k << hex("a2e3 fe51 aaa1") << "\ufffd\ufffd\ufffd";
        QTest::newRow("GBK: a four-byte sequence") << k << hex("81308130") << "\ufffd0\ufffd0";
        QTest::newRow("GBK: a lead cut off, 0xFF") << k << hex("ff cafd ca") << "\ufffd数\ufffd";
    }

    void damaged() {
        QFETCH(Code, code);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decoded(code, bytes), text);
    }

    void labels_data() {
        QTest::addColumn<QByteArray>("label");
        // Stores the charset as an int so one column holds both the enum and "none".
        QTest::addColumn<int>("charset"); // -1: none
        // The label doubles as the row name, so labels must be unique within the table.
        const auto row = [](const char* label, std::optional<Charset> charset) {
            QTest::newRow(label) << QByteArray(label) << (charset ? int(*charset) : -1);
        };
        row("utf-8", Charset::Utf8);
        // Expects charsetOfLabel to ignore surrounding whitespace and case.
        row(" UTF8\t", Charset::Utf8);
        row("unicode-1-1-utf-8", Charset::Utf8);
        row("GBK", Charset::Gbk);
        row("gb2312", Charset::Gbk);
        row("x-gbk", Charset::Gbk);
        row("cp936", Charset::Gbk);
        row("GB18030", Charset::Gb18030);
        row("windows-1252", Charset::Windows1252);
        row("iso-8859-1", Charset::Windows1252);
        row("us-ascii", Charset::Windows1252);
        // Charsets the decoders do not serve, and near-misses such as "utf-8x" or the empty label,
        // are expected to give no charset.
        row("utf-7", std::nullopt);
        row("unicode-1-1-utf-7", std::nullopt);
        row("utf-16", std::nullopt);
        row("big5", std::nullopt);
        row("shift_jis", std::nullopt);
        row("hz-gb-2312", std::nullopt);
        row("gb18030-2022", std::nullopt);
        row("utf-8x", std::nullopt);
        row("", std::nullopt);
    }

    void labels() {
        QFETCH(QByteArray, label);
        QFETCH(int, charset);
        const std::optional<Charset> found = charsetOfLabel(label);
        // Compares as ints, so a failure prints -1 or the enum's number on both sides.
        QCOMPARE(found ? int(*found) : -1, charset);
    }

    void decodeByCharset_data() {
        QTest::addColumn<int>("charset");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // Expects the UTF-8 byte order mark to be dropped and the lone 0xFF byte to become one
        // U+FFFD.
        QTest::newRow("UTF-8: a byte order mark, damage")
            << int(Charset::Utf8) << hex("efbbbf 41 e695b0 ff 42") << "A数\ufffdB";
        QTest::newRow("windows-1252: its own 0x80..0x9F, holes as C1 controls, Latin-1 above")
            << int(Charset::Windows1252) << hex("80 81 8d 9f a0 e9 ff") << "€\u0081\u008dŸ\u00a0éÿ";
        QTest::newRow("GBK") << int(Charset::Gbk) << hex("cafdb6c0 80") << "数独€";
        QTest::newRow("GB18030") << int(Charset::Gb18030) << hex("cafdb6c0 95328236")
                                 << QString::fromUcs4(U"数独\U00020000");
    }

    void decodeByCharset() {
        QFETCH(int, charset);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // Charset(charset) turns the stored int back into the enum for decode.
        QCOMPARE(decode(Charset(charset), bytes), text);
    }
};

// Starts without a GUI application, since only bytes and strings are tested.
QTEST_GUILESS_MAIN(TestCodec)
#include "tst_codec.moc"
