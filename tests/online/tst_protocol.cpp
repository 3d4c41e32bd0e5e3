// SPDX-License-Identifier: GPL-3.0-or-later
// The upload as the game builds it and as the game server reads it, each with its own code: what
// the game sends, the server takes field for field, and what the game would not let through the
// server refuses as well.
#include "codec/Gbk.h"
#include "game/Nickname.h"
#include "game/ProfileCodec.h"
#include "online/CheckValues.h"
#include "online/Protocol.h"
#include "online/UploadUrl.h"
#include "server/UploadRequest.h"

#include <QTest>
#include <QUrl>

#include <limits>
#include <variant>

namespace {

using online::UploadRefusal;
namespace protocol = online::protocol;

// A signed record with the nickname given as its stored GBK bytes.
TProfile record(const QByteArray& name, int32_t level, int32_t minTime, int32_t uid) {
    TProfile p = online::firstStartProfile();
    p.Level = level;
    p.MinTime = minTime;
    p.UID = uid;
    game::setProfileName(p, name);
    online::signBestTime(p);
    return p;
}

// What the server gets of the game's URL: its path, which routes it, and its query as it came on
// the request line.
struct Request {
    QString path;
    QByteArray rawQuery;
};

Request sent(const TProfile& p, int abc3) {
    const QUrl url(online::uploadUrl(QStringLiteral("127.0.0.1:8080"), p, abc3));
    return {url.path(QUrl::FullyEncoded), url.query(QUrl::FullyEncoded).toLatin1()};
}

} // namespace

class TestProtocol : public QObject {
    Q_OBJECT
private slots:
    void uploadRoundTrip_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("minTime");
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("abc3");
        const int slowest = protocol::kBestTimes.max;
        QTest::newRow("first start, lowest of every range")
            << QByteArray("abcde") << protocol::kLevels.min << protocol::kNoBestTime << protocol::kUids.min
            << protocol::kAbc3.min;
        QTest::newRow("longest name, highest of every range")
            << QByteArray("abcdefghijklmnop") << protocol::kLevels.max << slowest << protocol::kUids.max
            << protocol::kAbc3.max;
        QTest::newRow("Chinese name")
            << QByteArray("\xca\xfd\xb6\xc0\xcd\xe6\xbc\xd2") << 3 << 95 << 1234 << 17;
        // A name as the nickname box takes it may hold what a query is made of.
        QTest::newRow("query characters in the name") << QByteArray("a&b=c#d%e+f ?") << 2 << 10 << 42 << 5;
    }
    void uploadRoundTrip() {
        QFETCH(QByteArray, name);
        QFETCH(int, level);
        QFETCH(int, minTime);
        QFETCH(int, uid);
        QFETCH(int, abc3);
        const TProfile p = record(name, level, minTime, uid);
        QCOMPARE(game::checkNickname(game::profileNameText(p)).gbk, name); // a name the box stores
        QCOMPARE(online::checkUpload(p), UploadRefusal::None);

        const Request request = sent(p, abc3);
        QCOMPARE(request.path, QLatin1String(protocol::kUploadPath));
        const auto parsed = server::parseUpload(request.rawQuery, server::UploadRules{});
        if (const auto* e = std::get_if<server::FieldError>(&parsed))
            QFAIL(qPrintable(QString::fromLatin1(e->field) + QStringLiteral(": ") + e->reason));
        const server::Upload& up = std::get<server::Upload>(parsed);
        QCOMPARE(up.nickname, game::profileNameText(p));
        QCOMPARE(up.uid, p.UID);
        QCOMPARE(up.level, p.Level);
        QCOMPARE(up.minTime, p.MinTime);
        QCOMPARE(up.abc1, p.Abc1);
        QCOMPARE(up.abc2, p.Abc2);
        QCOMPARE(up.abc3, abc3);
    }

    // The record's bounds on both sides: what the nickname box stores and the upload sends, the
    // server takes; what the game would not store, the server refuses and names.
    void boundsAgree_data() {
        QTest::addColumn<QString>("box"); // the nickname typed
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("uid");
        QTest::addColumn<int>("minTime");
        QTest::addColumn<bool>("stored"); // the nickname box takes the name
        QTest::addColumn<bool>("sent");   // the upload button sends the record
        QTest::addColumn<QByteArray>("refusedField");
        const QString chinese = QStringLiteral("数独");
        QTest::newRow("5 bytes") << "abcde" << 1 << 0 << 30 << true << true << QByteArray();
        QTest::newRow("4 bytes") << "abcd" << 1 << 0 << 30 << false << false << QByteArray("nam");
        QTest::newRow("2 Chinese, 4 bytes") << chinese << 1 << 0 << 30 << false << false << QByteArray("nam");
        QTest::newRow("8 Chinese, 16 bytes")
            << chinese.repeated(4) << 1 << 0 << 30 << true << true << QByteArray();
        // One nickname rule on both sides: what the box refuses, the server refuses too.
        QTest::newRow("a tab inside") << "abc\tde" << 1 << 0 << 30 << false << false << QByteArray("nam");
        QTest::newRow("a line break inside")
            << "abc\nde" << 1 << 0 << 30 << false << false << QByteArray("nam");
        QTest::newRow("DEL inside") << "abc\x7f"
                                       "de"
                                    << 1 << 0 << 30 << false << false << QByteArray("nam");
        QTest::newRow("a private-use character")
            << QString(QChar(0xe000)) + "abcd" << 1 << 0 << 30 << false << false << QByteArray("nam");
        QTest::newRow("blanks around are trimmed") << " \tabcde\r\n"
                                                   << 1 << 0 << 30 << true << true << QByteArray();
        QTest::newRow("ideographic and no-break spaces around are trimmed")
            << "\u3000abcde\u00a0" << 1 << 0 << 30 << true << true << QByteArray();
        QTest::newRow("DEL at the end is trimmed") << "abcde\x7f" << 1 << 0 << 30 << true << true << QByteArray();
        QTest::newRow("an ideographic space inside") << "数独\u3000王" << 1 << 0 << 30 << true << true
                                                     << QByteArray();
        // Records the game never makes itself (a data file written by other means, an older game):
        // the button refuses them with a reason, as the server would. Only the level is pulled into
        // range on loading, so the button never sees one outside it.
        QTest::newRow("17 bytes") << "abcdefghijklmnopq" << 1 << 0 << 30 << false << false
                                  << QByteArray("nam");
        QTest::newRow("id below the range")
            << "abcde" << 1 << protocol::kUids.min - 1 << 30 << true << false << QByteArray("UID");
        QTest::newRow("id above the range")
            << "abcde" << 1 << protocol::kUids.max + 1 << 30 << true << false << QByteArray("UID");
        QTest::newRow("level above the range")
            << "abcde" << protocol::kLevels.max + 1 << 0 << 30 << true << true << QByteArray("level");
        QTest::newRow("a negative time that is not 'none'")
            << "abcde" << 1 << 0 << -2 << true << false << QByteArray("mintime");
        QTest::newRow("0 s") << "abcde" << 1 << 0 << 0 << true << false << QByteArray("mintime");
        QTest::newRow("the lowest time") << "abcde" << 1 << 0 << std::numeric_limits<int32_t>::min() << true
                                         << false << QByteArray("mintime");
        QTest::newRow("the clock's top") << "abcde" << 1 << 0 << std::numeric_limits<int32_t>::max() << true
                                         << false << QByteArray("mintime");
    }
    void boundsAgree() {
        QFETCH(QString, box);
        QFETCH(int, level);
        QFETCH(int, uid);
        QFETCH(int, minTime);
        QFETCH(bool, stored);
        QFETCH(bool, sent);
        QFETCH(QByteArray, refusedField);
        QCOMPARE(game::checkNickname(box).verdict == game::NicknameVerdict::Accepted, stored);
        // The name as the box stores it, or else as a file written by other means could hold it.
        const TProfile p =
            record(stored ? game::checkNickname(box).gbk : *codec::toGbk(box), level, minTime, uid);
        const UploadRefusal refusal = online::checkUpload(p);
        QCOMPARE(refusal == UploadRefusal::None, sent);
        // Every refusal says why before anything is sent.
        if (!sent) QVERIFY(!online::uploadRefusalMessage(refusal, p).isEmpty());
        const auto parsed = server::parseUpload(::sent(p, 0).rawQuery, server::UploadRules{});
        const auto* e = std::get_if<server::FieldError>(&parsed);
        QCOMPARE(e ? e->field : QByteArray(), refusedField);
        // A refused name reads the same in the game and on the server's page.
        if (refusal == UploadRefusal::Nickname) QCOMPARE(e->reason, online::uploadRefusalMessage(refusal, p));
    }

    // The server's numbers: an optional '-' and digits, whatever their count, while the value fits
    // 32 bits.
    void decimals_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("value");
        QTest::newRow("zero") << QByteArray("0") << true << 0;
        QTest::newRow("minus zero") << QByteArray("-0") << true << 0;
        QTest::newRow("the top") << QByteArray("2147483647") << true << std::numeric_limits<int32_t>::max();
        QTest::newRow("the bottom") << QByteArray("-2147483648") << true << std::numeric_limits<int32_t>::min();
        QTest::newRow("one past the top") << QByteArray("2147483648") << false << 0;
        QTest::newRow("one past the bottom") << QByteArray("-2147483649") << false << 0;
        QTest::newRow("twenty digits") << QByteArray("99999999999999999999") << false << 0;
        QTest::newRow("13 characters, zeros first") << QByteArray("0000000000120") << true << 120;
        QTest::newRow("40 zeros, then the top")
            << QByteArray(40, '0') + "2147483647" << true << std::numeric_limits<int32_t>::max();
        QTest::newRow("empty") << QByteArray() << false << 0;
        QTest::newRow("a minus alone") << QByteArray("-") << false << 0;
        QTest::newRow("a plus") << QByteArray("+1") << false << 0;
        QTest::newRow("a blank after") << QByteArray("1 ") << false << 0;
        QTest::newRow("hexadecimal") << QByteArray("0x10") << false << 0;
    }
    void decimals() {
        QFETCH(QByteArray, text);
        QFETCH(bool, read);
        QFETCH(int, value);
        const std::optional<int> n = server::parseDecimal(text);
        QCOMPARE(n.has_value(), read);
        if (read) QCOMPARE(*n, value);
    }
};

QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
