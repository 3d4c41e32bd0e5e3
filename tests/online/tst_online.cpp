// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/CheckValues.h"
#include "online/HelpPage.h"
#include "online/UploadUrl.h"

#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstring>

using online::UploadRefusal;

namespace {

// A profile whose check values match, with the name given as its stored GBK bytes. storedLen < 0
// means the length byte is the name's own length.
TProfile profile(const QByteArray& name, int32_t level, int32_t minTime, int32_t uid, int storedLen = -1) {
    TProfile p;
    p.Level = level;
    p.MinTime = minTime;
    p.UID = uid;
    // The length byte is the name's own size unless a row gives one; a value above 255 wraps in
    // the cast to uint8_t, so rows keep it small.
    p.NameLen = static_cast<uint8_t>(storedLen < 0 ? name.size() : storedLen);
    // Copies no more bytes than the name buffer holds, so NameLen can claim more bytes than the
    // buffer was given.
    std::memcpy(p.NameBytes, name.constData(), std::min<qsizetype>(name.size(), sizeof p.NameBytes));
    // Both check values come from the same functions checkUpload compares against, so a fresh
    // profile passes until a row changes a field afterwards.
    p.Abc1 = online::checkValue1(level, minTime);
    p.Abc2 = online::checkValue2(minTime);
    return p;
}

// The expected query after nam, with the six remaining keys in the fixed order UID, level,
// mintime, abc1, abc2, abc3.
QString tail(const TProfile& p, int abc3) {
    return QStringLiteral("&UID=%1&level=%2&mintime=%3&abc1=%4&abc2=%5&abc3=%6")
        .arg(p.UID)
        .arg(p.Level)
        .arg(p.MinTime)
        .arg(p.Abc1)
        .arg(p.Abc2)
        .arg(abc3);
}

} // namespace

class TestOnline : public QObject {
    Q_OBJECT
private slots:
    void uploadUrl_data();
    void uploadUrl();
    void refusalOrder_data();
    void refusalOrder();
    void leaderboardAndSite();
    void helpPage();
};

// Each row pairs the percent-encoded nam the URL must carry with the exact bytes a server gets
// back by decoding it.
void TestOnline::uploadUrl_data() {
    QTest::addColumn<TProfile>("prof");
    QTest::addColumn<int>("abc3");
    QTest::addColumn<QString>("expectedNam");
    QTest::addColumn<QByteArray>("sentBytes");

    // The GBK bytes are written in hex so the test does not depend on the source file's encoding.
    const QByteArray gbkPlayer = QByteArray::fromHex("cafdb6c0cde6bcd2"); // 数独玩家
    const QByteArray long30 = "abcdefghijklmnopqrstuvwxyz0123";

    QTest::newRow("plain") << profile("tamlo", 1, -1, 0, -1) << 0 << "tamlo" << QByteArray("tamlo");
    // Escaping & and = keeps the name from adding keys: "abcde&level=5" goes out as
    // abcde%26level%3D5, so the query still has seven keys.
    QTest::newRow("ampersand and equals")
        << profile("abcde&level=5", 2, 300, 42) << 9999 << "abcde%26level%3D5" << QByteArray("abcde&level=5");
    QTest::newRow("hash") << profile("abc#de", 3, 61, 7) << 17 << "abc%23de" << QByteArray("abc#de");
    // '%' itself becomes %25, so decoding cannot turn "%of" into a byte.
    QTest::newRow("percent") << profile("100%off", 4, 59, 1234) << 5 << "100%25off" << QByteArray("100%off");
    QTest::newRow("blank") << profile("ab cde", 5, 1, 9999) << 1 << "ab%20cde" << QByteArray("ab cde");
    // Every byte above 0x7F goes out as %XX in upper-case hex, one escape per byte.
    QTest::newRow("chinese") << profile(gbkPlayer, 1, 1000, 555) << 4321 << "%CA%FD%B6%C0%CD%E6%BC%D2"
                             << gbkPlayer;
    QTest::newRow("mixed chinese and ascii")
        << profile("x" + gbkPlayer.left(2) + "+/?", 1, -1, 3) << 2 << "x%CA%FD%2B%2F%3F"
        << QByteArray("x" + gbkPlayer.left(2) + "+/?");
    // Only '-', '.', '_' and '~' are left as they are among the punctuation rows.
    QTest::newRow("unreserved kept") << profile("a-b.c_d~e", 1, -1, 3) << 3 << "a-b.c_d~e"
                                     << QByteArray("a-b.c_d~e");
    // A stored length of 30 still sends only the first 24 bytes.
    QTest::newRow("stored length above 24 sends 24 bytes")
        << profile(long30, 1, -1, 3, 30) << 3 << QString::fromLatin1(long30.left(24)) << long30.left(24);
}

void TestOnline::uploadUrl() {
    QFETCH(TProfile, prof);
    QFETCH(int, abc3);
    QFETCH(QString, expectedNam);
    QFETCH(QByteArray, sentBytes);

    const QString url = online::uploadUrl(QStringLiteral("game.example:8080"), prof, abc3);
    QCOMPARE(url,
             QStringLiteral("http://game.example:8080/revdata.php?nam=") + expectedNam + tail(prof, abc3));

    // What a server decodes: the seven keys in order, and the nickname's exact bytes.
    const QUrl parsed(url, QUrl::StrictMode);
    QVERIFY(parsed.isValid());
    // FullyEncoded leaves the value as sent, so the raw GBK bytes are recovered by
    // fromPercentEncoding rather than by Qt's decoding to text.
    const auto items = QUrlQuery(parsed).queryItems(QUrl::FullyEncoded);
    QStringList keys;
    for (const auto& kv : items)
        keys << kv.first;
    // An unescaped & or = in the name would show here as an extra or shifted key.
    QCOMPARE(keys, (QStringList{"nam", "UID", "level", "mintime", "abc1", "abc2", "abc3"}));
    QCOMPARE(QByteArray::fromPercentEncoding(items.at(0).second.toLatin1()), sentBytes);
}

void TestOnline::refusalOrder_data() {
    QTest::addColumn<TProfile>("prof");
    QTest::addColumn<UploadRefusal>("expected");

    const TProfile good = profile("abcde", 3, 120, 77);
    // The profile is taken by value, so each row changes its own copy and good stays unchanged.
    auto with = [](TProfile p, auto change) {
        change(p);
        return p;
    };
    // Flipping the lowest bit is enough to make the stored value differ from the computed one.
    auto badAbc1 = [](TProfile& p) { p.Abc1 ^= 1; };
    auto badAbc2 = [](TProfile& p) { p.Abc2 ^= 1; };

    QTest::newRow("passes") << good << UploadRefusal::None;
    // The limit counts bytes, not characters: three GBK characters make six bytes and pass, two
    // make four and are refused.
    QTest::newRow("five bytes pass") << profile("12345", 1, -1, 1) << UploadRefusal::None;
    QTest::newRow("three chinese (6 bytes) pass")
        << profile(QByteArray::fromHex("c0eecbc4cee5"), 1, -1, 1) << UploadRefusal::None;
    QTest::newRow("four bytes refused") << profile("abcd", 1, -1, 1) << UploadRefusal::NameTooShort;
    QTest::newRow("two chinese (4 bytes) refused")
        << profile(QByteArray::fromHex("d5c5c8fd"), 1, -1, 1) << UploadRefusal::NameTooShort;
    QTest::newRow("empty name") << profile("", 1, -1, 1) << UploadRefusal::NameTooShort;
    // Eight bytes are present but the length byte says four, and the refusal follows the length
    // byte.
    QTest::newRow("stored length counts, not the bytes")
        << profile("abcdefgh", 1, -1, 1, 4) << UploadRefusal::NameTooShort;
    // The refusals are checked in a fixed order: name length first, then the first check value,
    // then the second.
    QTest::newRow("short name before bad checks")
        << with(with(profile("abc", 1, -1, 1), badAbc1), badAbc2) << UploadRefusal::NameTooShort;
    QTest::newRow("first check") << with(good, badAbc1) << UploadRefusal::FirstCheck;
    QTest::newRow("first check before second")
        << with(with(good, badAbc1), badAbc2) << UploadRefusal::FirstCheck;
    QTest::newRow("second check") << with(good, badAbc2) << UploadRefusal::SecondCheck;
    // checkValue1 depends on both level and minTime, so changing either without re-signing fails
    // the first check before the second is looked at.
    QTest::newRow("level rise without new best time")
        << with(good, [](TProfile& p) { p.Level += 1; }) << UploadRefusal::FirstCheck;
    QTest::newRow("best time changed without check values")
        << with(good, [](TProfile& p) { p.MinTime -= 1; }) << UploadRefusal::FirstCheck;
}

void TestOnline::refusalOrder() {
    QFETCH(TProfile, prof);
    QFETCH(UploadRefusal, expected);
    QCOMPARE(online::checkUpload(prof), expected);
}

void TestOnline::leaderboardAndSite() {
    // The leaderboard appends /phb.php to the host; the site URL appends only a slash.
    QCOMPARE(online::leaderboardUrl("h.example:81"), QStringLiteral("http://h.example:81/phb.php"));
    QCOMPARE(online::siteUrl("h.example"), QStringLiteral("http://h.example/"));
}

void TestOnline::helpPage() {
    const QStringList lines = online::helpPageLines();
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.first(),
             QStringLiteral("  <STYLE>") + QChar(9) +
                 "BODY {FONT-SIZE:9pt;FONT-FAMILY:宋体}TABLE {FONT-SIZE:9pt;FONT-FAMILY:宋体}</STYLE>");
    QCOMPARE(lines.at(1), QStringLiteral(R"(<body style="overflow-x:hidden;overflow-y:hidden">)"));
    // The characters easiest to get wrong, by code point.
    QCOMPARE(lines.at(2), QString(QChar(0x3010)) + "数独" + QChar(0x3011) + " <br>");
    QCOMPARE(lines.at(10), QString("  1") + QChar(0x3001) + "新手上路 <br>");
    QVERIFY(lines.at(7).endsWith(QString("游戏,用鼠标选择填写的数字 ") + QChar(0x3002) + " <br><br>"));
    QVERIFY(lines.at(15).endsWith(QString("其中,1") + QChar(0x3001) + "2级可能使用提示功能" + QChar(0xFF0C) +
                                  "每次提示间隔为10秒以上. <br>"));
    // These lines start with exactly two spaces and then text.
    for (int i : {0, 10, 11, 12, 13, 14})
        QVERIFY2(lines.at(i).startsWith("  ") && lines.at(i).at(2) != ' ', qPrintable(lines.at(i)));

    const QString doc = online::helpPageDocument();
    // The document is the lines joined by newlines, with one newline after the last line.
    QCOMPARE(doc, lines.join('\n') + '\n');
    QVERIFY(doc.indexOf("<STYLE>") < doc.indexOf("<body"));
    QVERIFY(!doc.contains("</body>", Qt::CaseInsensitive));
}

QTEST_GUILESS_MAIN(TestOnline)
#include "tst_online.moc"
