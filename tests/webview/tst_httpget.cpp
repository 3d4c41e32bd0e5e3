// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's HTTP answers read from their bytes, with no socket: well-formed answers in the
// shapes HTTP/1.1 allows and broken ones, each fed whole, cut in two at every byte, and a byte at
// a time. However the network cuts an answer, the parser must come to the same end.
#include "webview/HttpAnswerParser.h"

#include <QTest>

#include <algorithm>

using webview::HttpAnswerParser;
using webview::HttpFailure;

namespace {

using Progress = HttpAnswerParser::Progress;

// At 64, "body exactly at the bound" (64 bytes, or chunk size 40 hex) passes, while
// "Content-Length: 65", a chunk of 41 hex (65 bytes), three chunks of 20 hex (96 bytes in all) and
// 65 close-delimited bytes fail as TooLarge.
constexpr qint64 kBound = 64; // the body's bound in every case but where a row sets its own

// Gives each HttpFailure the exact text the rows' failure column holds, so an Outcome compares
// with a row byte for byte; "?" is returned only for a value outside the listed cases.
const char* name(HttpFailure failure) {
    switch (failure) {
    case HttpFailure::None:
        return "None";
    case HttpFailure::Unreachable:
        return "Unreachable";
    case HttpFailure::TimedOut:
        return "TimedOut";
    case HttpFailure::TooLarge:
        return "TooLarge";
    case HttpFailure::Truncated:
        return "Truncated";
    case HttpFailure::Malformed:
        return "Malformed";
    }
    return "?";
}

// Everything a read is judged by; the defaulted == compares all five fields, so contentType has to
// be cleared (as check does) before comparing with a row, whose columns carry no type.
struct Outcome {
    QByteArray failure;
    int headsDone = 0;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    bool operator==(const Outcome&) const = default;
};

// Renders an outcome for the warning when a way of cutting goes wrong; only the first 40 bytes of
// the body are printed, but its full size is, so a long body stays readable and a wrong length
// still shows.
QString describe(const Outcome& o) {
    return QStringLiteral("%1, %2 head(s), status %3, body \"%4\" (%5 bytes), type \"%6\"")
        .arg(QString::fromLatin1(o.failure))
        .arg(o.headsDone)
        .arg(o.status)
        .arg(QString::fromLatin1(o.body.left(40)))
        .arg(o.body.size())
        .arg(QString::fromLatin1(o.contentType));
}

// Feeds the pieces as a connection would deliver them, then closes it, as HttpGet does.
Outcome read(const QList<QByteArrayView>& pieces, qint64 bound) {
    // A fresh parser per call, so the whole, byte-at-a-time and two-piece reads of one row share
    // no state.
    HttpAnswerParser parser(bound);
    Outcome outcome;
    // After each HeadDone, counts the head and takes its status and type, then asks the parser to
    // go on with no new bytes: feed({}) while the connection is open, close() once it has ended.
    // It loops until the answer is anything but HeadDone, which the caller then sees.
    const auto follow = [&](Progress progress, bool closing) {
        while (progress == Progress::HeadDone) {
            ++outcome.headsDone;
            outcome.status = parser.status();
            outcome.contentType = parser.header("content-type");
            progress = closing ? parser.close() : parser.feed({});
        }
        return progress;
    };
    // With no pieces at all ("nothing at all" read a byte at a time) the loop never runs and
    // close() alone decides, which that row expects to be Unreachable.
    Progress progress = Progress::NeedMore;
    for (QByteArrayView piece : pieces) {
        progress = follow(parser.feed(piece), false);
        // Once the parser has ended, the remaining pieces are dropped, as a connection would be
        // after a Done or a refusal.
        if (progress == Progress::Done || progress == Progress::Failed) break;
    }
    // close() runs even after Done or Failed, so every row also requires that closing a finished
    // parser keeps its result.
    progress = follow(parser.close(), true);
    // Whatever comes after the end changes nothing.
    follow(parser.feed("HTTP/1.1 500 Later\r\n\r\n"), false);
    // Only Done counts as success and only then is the body taken, so every refused row expects an
    // empty body; otherwise the failure is whatever the parser reports after the close and the
    // stray feed.
    outcome.failure = progress == Progress::Done ? "None" : name(parser.failure());
    if (progress == Progress::Done) outcome.body = parser.body();
    return outcome;
}

QByteArray head(const QByteArray& statusAndHeaders) {
    return statusAndHeaders + "\r\n";
}

// A complete 200 head declaring chunked coding; chunk rows append only their framing and data to
// it.
const QByteArray kChunked = head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n");

} // namespace

// One data-driven test reads every answer three ways; two more drive the parser by hand.
class TestHttpGet : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the answer's bytes, the body's bound, the failure name expected, the final
    // status and the body; a status of 0 also means no head is expected to be counted.
    void answersReadTheSameHoweverCut_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<QByteArray>("failure");
        QTest::addColumn<int>("status"); // 0: no final head was read
        QTest::addColumn<QByteArray>("body");

        // A row that must end Done with this status and body; the bound is kBound unless given.
        const auto ok = [](const char* row, const QByteArray& answer, int status, const QByteArray& body,
                           qint64 bound = kBound) {
            QTest::newRow(row) << answer << bound << QByteArray("None") << status << body;
        };
        // A row that must be refused with this failure; status defaults to 0 for answers refused
        // before a final head, and the body is always empty.
        const auto refused = [](const char* row, const QByteArray& answer, const char* failure,
                                int status = 0, qint64 bound = kBound) {
            QTest::newRow(row) << answer << bound << QByteArray(failure) << status << QByteArray();
        };

        // Well-formed answers.
        ok("length", head("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 5\r\n") + "hello",
           200, "hello");
        // The length takes "ok"; the bytes after it are neither body nor a second answer.
        ok("length, bytes after it ignored",
           head("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n") + "okHTTP/1.1 200", 200, "ok");
        // Two length headers are let through only when they agree; "two lengths" below, 1 and 2,
        // is Malformed.
        ok("length twice, the same",
           head("HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length: 2\r\n") + "ok", 200, "ok");
        // With a length of 0 the answer ends with its head, so the parser must report Done with no
        // body bytes at all.
        ok("length zero", head("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n"), 200, "");
        // 64 bytes is exactly kBound; the row "a length beyond the bound" sends 65 and is refused.
        ok("body exactly at the bound",
           head("HTTP/1.1 200 OK\r\nContent-Length: 64\r\n") + QByteArray(64, 'b'), 200, QByteArray(64, 'b'));
        // No length and no chunked coding: the body runs until the connection closes, so this row
        // succeeds only through the final close().
        ok("close-delimited", head("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n") + "to the end", 200,
           "to the end");
        ok("HTTP/1.0, close-delimited", head("HTTP/1.0 200 OK\r\n") + "old", 200, "old");
        // Bare LF is taken as a line end in the head as well as in the body's framing below.
        ok("LF-only line ends", "HTTP/1.1 200 OK\nContent-Type: text/html\nContent-Length: 3\n\nabc", 200,
           "abc");
        // The status line may stop after the code; the final status of 404 is still read and its
        // body kept.
        ok("no reason phrase", head("HTTP/1.1 404\r\nContent-Length: 4\r\n") + "gone", 404, "gone");
        ok("empty reason phrase", head("HTTP/1.1 503 \r\nContent-Length: 4\r\n") + "busy", 503, "busy");
        // A blank line before the status line is skipped, whereas "a blank line only" below, with
        // nothing after it, ends Truncated.
        ok("a blank line before the status line",
           "\r\n" + head("HTTP/1.1 200 OK\r\nContent-Length: 1\r\n") + "x", 200, "x");
        ok("header value with tabs and UTF-8",
           head("HTTP/1.1 200 OK\r\nX-Note:\t排行榜 \t\r\nContent-Length: 1\r\n") + "x", 200, "x");
        // Interim heads are read and passed over; the status is the final one's, and headsDone
        // still has to be 1.
        ok("100 then 200",
           head("HTTP/1.1 100 Continue\r\n") + head("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n") + "ok", 200,
           "ok");
        // Two interim heads are let through here, the first with headers of its own; "100 five
        // times" below is refused.
        ok("103 with headers, 100, then 200",
           head("HTTP/1.1 103 Early Hints\r\nLink: </s.css>; rel=preload\r\n") +
               head("HTTP/1.1 100 Continue\r\n") + head("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n") + "ok",
           200, "ok");
        // 204 and 304 answers have no body whatever the head says; the 304 with a length of
        // 10,000,000 is still not TooLarge, since that length is never used.
        ok("204 with a length has no body", head("HTTP/1.1 204 No Content\r\nContent-Length: 100\r\n"), 204,
           "");
        ok("304 with a length far beyond the bound has no body",
           head("HTTP/1.1 304 Not Modified\r\nContent-Length: 10000000\r\n"), 304, "");
        // The trailing "nothing" is not read as chunk framing, since a 304 ends with its head.
        ok("304 with chunked has no body",
           head("HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n") + "nothing", 304, "");
        // Sizes are hex: 5 then 1 gives the six bytes "hello!", and size 0 followed by a blank
        // line ends it.
        ok("chunked", kChunked + "5\r\nhello\r\n1\r\n!\r\n0\r\n\r\n", 200, "hello!");
        // "000A" is ten bytes and "00" counts as the last chunk.
        ok("chunked, upper-case hex and leading zeros", kChunked + "000A\r\n0123456789\r\n00\r\n\r\n", 200,
           "0123456789");
        // LF-only line ends are accepted in the chunk framing too, not only in the head.
        ok("chunked, LF-only", "HTTP/1.1 200 OK\nTransfer-Encoding: chunked\n\n3\nabc\n0\n\n", 200, "abc");
        // 40 hex is 64 bytes, exactly kBound.
        ok("chunked up to the bound", kChunked + "40\r\n" + QByteArray(64, 'c') + "\r\n0\r\n\r\n", 200,
           QByteArray(64, 'c'));
        // Extensions are skipped whole, including a quoted value holding escaped quotes, a blank
        // and a semicolon, and one on the last chunk.
        ok("chunk extensions", kChunked + "3;name=value;flag ; q=\"a \\\"b\\\" ;c\"\r\nabc\r\n0;last\r\n\r\n",
           200, "abc");
        // "3;e=" is 4 bytes, so the line holds kMaxChunkLineBytes - 1 bytes before its end and
        // passes; the row at 291 adds one byte and is refused.
        ok("a chunk extension of almost 4 KB",
           kChunked + "3;e=" + QByteArray(HttpAnswerParser::kMaxChunkLineBytes - 5, 'e') +
               "\r\nabc\r\n0\r\n\r\n",
           200, "abc");
        // Trailers are read and dropped; headsAreTheFinalAnswers checks that none of them shows
        // among the headers.
        ok("trailers", kChunked + "3\r\nabc\r\n0\r\nExpires: never\r\nX-Sum: 1\r\n\r\n", 200, "abc");
        // With both, chunked decides: the length says 3 but the five bytes of "hello" are the
        // body.
        ok("chunked wins over a length",
           head("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n") +
               "5\r\nhello\r\n0\r\n\r\n",
           200, "hello");
        // The coding's name is matched without regard to case and with the blanks around it
        // ignored.
        ok("chunked in other letters and blanks",
           head("HTTP/1.1 200 OK\r\nTransfer-Encoding:  Chunked \r\n") + "2\r\nok\r\n0\r\n\r\n", 200, "ok");

        // Not an HTTP/1.x answer, or not one of its status codes.
        refused("HTTP/0.9: a bare body", "<html><body>hi</body></html>", "Malformed");
        // A first byte that cannot begin a status line is refused at once, whereas "HTTP/1.", a
        // true beginning, ends Truncated.
        refused("HTTP/0.9, a single byte", "<", "Malformed");
        refused("HTTP/2", head("HTTP/2 200\r\nContent-Length: 1\r\n") + "x", "Malformed");
        refused("another protocol", head("ICY 200 OK\r\n") + "x", "Malformed");
        // Only one digit after "HTTP/1." is allowed.
        refused("HTTP/1.10", head("HTTP/1.10 200 OK\r\n") + "x", "Malformed");
        // Codes must be three digits from 100 to 599: 600, 099, 20 and 2000 are all Malformed.
        refused("status 600", head("HTTP/1.1 600 Beyond\r\nContent-Length: 1\r\n") + "x", "Malformed");
        refused("status 099", head("HTTP/1.1 099 Below\r\n") + "x", "Malformed");
        refused("status of two digits", head("HTTP/1.1 20 OK\r\n") + "x", "Malformed");
        refused("status of four digits", head("HTTP/1.1 2000 OK\r\n") + "x", "Malformed");
        // The code must be followed by a blank or the line end, so "200OK" is not read as 200.
        refused("status run into the reason", head("HTTP/1.1 200OK\r\n") + "x", "Malformed");
        refused("two blanks before the status", head("HTTP/1.1  200 OK\r\n") + "x", "Malformed");
        // 101 is refused since the panel's request never asks to switch protocols.
        refused("101: no protocol was asked for",
                head("HTTP/1.1 101 Switching Protocols\r\nUpgrade: h2c\r\n"), "Malformed");
        refused("100 five times", head("HTTP/1.1 100 Continue\r\n").repeated(5) + head("HTTP/1.1 200 OK\r\n"),
                "Malformed");

        // Heads HTTP/1.1 does not allow.
        refused("a blank before the colon", head("HTTP/1.1 200 OK\r\nContent-Length : 1\r\n") + "x",
                "Malformed");
        // A continuation line starting with a blank is refused, not joined to the line before it.
        refused("a folded line", head("HTTP/1.1 200 OK\r\nX-A: 1\r\n 2\r\n") + "x", "Malformed");
        refused("no colon", head("HTTP/1.1 200 OK\r\nJust text\r\n") + "x", "Malformed");
        // NUL and a bare CR are refused in a value; the bare CR would otherwise let
        // "Content-Length: 1" pass for a header of its own.
        refused("a NUL in a value", head("HTTP/1.1 200 OK\r\nX-A: a" + QByteArray(1, '\0') + "b\r\n") + "x",
                "Malformed");
        refused("a bare CR in a value", head("HTTP/1.1 200 OK\r\nX-A: a\rContent-Length: 1\r\n") + "x",
                "Malformed");
        // 101 headers are refused; headsAreTheFinalAnswers reads a head of three.
        refused("101 headers", head("HTTP/1.1 200 OK\r\n" + QByteArray("X-A: 1\r\n").repeated(101)) + "x",
                "Malformed");
        // 66 lines of 1,007 bytes ("X-A: ", 1,000 letters, CRLF) make 66,462 bytes, beyond 65,536.
        refused(
            "a head beyond 64 KB",
            head("HTTP/1.1 200 OK\r\n" + QByteArray("X-A: " + QByteArray(1000, 'a') + "\r\n").repeated(66)),
            "Malformed");
        // The line never ends, yet it is Malformed rather than Truncated: a line is refused as
        // soon as it outgrows kMaxLineBytes, before the connection closes.
        refused("a header line without end beyond 64 KB",
                "HTTP/1.1 200 OK\r\nX-A: " + QByteArray(HttpAnswerParser::kMaxLineBytes, 'a'), "Malformed");

        // Framing HTTP/1.1 does not allow.
        refused("a signed length", head("HTTP/1.1 200 OK\r\nContent-Length: +1\r\n") + "x", "Malformed");
        refused("a negative length", head("HTTP/1.1 200 OK\r\nContent-Length: -1\r\n") + "x", "Malformed");
        refused("two lengths", head("HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n") + "xy",
                "Malformed");
        refused("a length list", head("HTTP/1.1 200 OK\r\nContent-Length: 1, 1\r\n") + "x", "Malformed");
        // Only chunked alone is accepted as a transfer coding, whether the other coding shares its
        // header or comes in a second one.
        refused("gzip over chunked",
                head("HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n") + "1\r\nx\r\n0\r\n\r\n",
                "Malformed");
        refused("chunked twice",
                head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n") +
                    "1\r\nx\r\n0\r\n\r\n",
                "Malformed");
        refused("chunked, then another coding in a second header",
                head("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n") + "x",
                "Malformed");
        refused("an empty transfer coding", head("HTTP/1.1 200 OK\r\nTransfer-Encoding: \r\n") + "x",
                "Malformed");
        // Chunked coding is refused in an HTTP/1.0 answer.
        refused("chunked in HTTP/1.0",
                head("HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n") + "1\r\nx\r\n0\r\n\r\n",
                "Malformed");
        // Each chunk size line here is broken by a sign, a hex prefix, a blank, an empty size, a
        // bare or empty extension, an unclosed quote or a control byte; the head was read first,
        // so each row expects status 200.
        for (const char* size : {"+10", "0x1a", " 5", "5 ", "\t5", "-0", "", "5;", "5;=v", "5;a=\"open",
                                 "5;a=", "5 x", "g", "5;a=\"\x01\""}) {
            QTest::newRow(qPrintable(QStringLiteral("chunk size \"%1\"").arg(QString::fromLatin1(size))))
                << kChunked + size + "\r\nhello\r\n0\r\n\r\n"
                << kBound << QByteArray("Malformed") << 200 << QByteArray();
        }
        // After the 3 bytes "abc", a "d" stands where the line end must be.
        refused("chunk data longer than its size", kChunked + "3\r\nabcd\r\n0\r\n\r\n", "Malformed", 200);
        // 4 + kMaxChunkLineBytes - 4 puts the line at exactly kMaxChunkLineBytes bytes before its
        // end, one more than at 216, and it is refused.
        refused("a chunk line beyond 4 KB",
                kChunked + "3;e=" + QByteArray(HttpAnswerParser::kMaxChunkLineBytes - 4, 'e') +
                    "\r\nabc\r\n0\r\n\r\n",
                "Malformed", 200);
        // As at 260: the chunk line never ends, and it is refused once it outgrows its bound, not
        // left Truncated.
        refused("a chunk line without end beyond 4 KB",
                kChunked + "3;e=" + QByteArray(HttpAnswerParser::kMaxChunkLineBytes, 'e'), "Malformed", 200);
        // Each within the bound of a line; together more framing than a body of 17 bytes needs.
        refused("chunk extensions beyond 64 KB in all",
                kChunked + QByteArray("1;e=" + QByteArray(4000, 'e') + "\r\nx\r\n").repeated(17) +
                    "0\r\n\r\n",
                "Malformed", 200, 1024);
        // The same total reached with leading zeros: 4,001 digits per size line, each line within
        // its own bound.
        refused("leading zeros beyond 64 KB in all",
                kChunked + QByteArray(QByteArray(4000, '0') + "1\r\nx\r\n").repeated(17) + "0\r\n\r\n",
                "Malformed", 200, 1024);
        // 66 trailer lines of 1,007 bytes, 66,462 in all, go beyond the bound a head is held to.
        refused("trailers beyond the head's bound",
                kChunked + "1\r\nx\r\n0\r\n" +
                    QByteArray("X-T: " + QByteArray(1000, 't') + "\r\n").repeated(66) + "\r\n",
                "Malformed", 200);

        // Beyond the body's bound: said up front (after the head was read), said by a chunk, or sent.
        refused("a length beyond the bound", head("HTTP/1.1 200 OK\r\nContent-Length: 65\r\n") + "x",
                "TooLarge", 200);
        // 41 hex is 65, one beyond kBound, so the chunk is refused by its size line.
        refused("a chunk beyond the bound", kChunked + "41\r\n" + QByteArray(65, 'c') + "\r\n0\r\n\r\n",
                "TooLarge", 200);
        // Three chunks of 20 hex are 96 bytes; the first two make 64, the third goes beyond, and
        // no last chunk is ever sent, so the refusal comes before the close.
        refused("chunks beyond the bound together",
                kChunked + QByteArray("20\r\n" + QByteArray(32, 'c') + "\r\n").repeated(3), "TooLarge", 200);
        // Seventeen hex digits are 2^64, more than 64 bits hold; this is TooLarge, not Malformed.
        refused("a chunk size that overflows 64 bits", kChunked + "10000000000000000\r\nx\r\n", "TooLarge",
                200);
        // The 65th close-delimited byte goes beyond kBound before the connection ends.
        refused("close-delimited beyond the bound", head("HTTP/1.1 200 OK\r\n") + QByteArray(65, 'b'),
                "TooLarge", 200);

        // Cut short by the connection's end.
        refused("nothing at all", "", "Unreachable");
        refused("a blank line only", "\r\n", "Truncated");
        refused("part of a status line", "HTTP/1.", "Truncated");
        refused("a status line without its end", "HTTP/1.1 200 OK", "Truncated");
        refused("a head without its end", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", "Truncated");
        // Only an interim head was read, so status stays 0 and the answer is Truncated.
        refused("an interim answer only", head("HTTP/1.1 100 Continue\r\n"), "Truncated");
        // The final head was read, so status 200 is expected even though the body came up one byte
        // short.
        refused("a body shorter than its length", head("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n") + "hell",
                "Truncated", 200);
        refused("chunked without the last chunk", kChunked + "5\r\nhello\r\n", "Truncated", 200);
        refused("chunked without the end of its trailers", kChunked + "5\r\nhello\r\n0\r\n", "Truncated",
                200);
        refused("a chunk size line without its end", kChunked + "5", "Truncated", 200);
    }
    // Every row is read whole, a byte at a time and cut in two at every byte (or at a stride for
    // long ones), and each way must give the same outcome.
    void answersReadTheSameHoweverCut() {
        QFETCH(QByteArray, answer);
        QFETCH(qint64, bound);
        QFETCH(QByteArray, failure);
        QFETCH(int, status);
        QFETCH(QByteArray, body);

        // One head counted whenever a final status is expected; the content type is left empty
        // because check clears it.
        const Outcome expected{failure, status == 0 ? 0 : 1, status, body, {}};
        // Clears the type the rows do not carry, then on a mismatch warns with both descriptions
        // and how the answer was cut, so the failing way is named.
        const auto check = [&](Outcome outcome, const QString& how) {
            outcome.contentType.clear();
            if (outcome == expected) return true;
            qWarning("%s: %s, not %s", qPrintable(how), qPrintable(describe(outcome)),
                     qPrintable(describe(expected)));
            return false;
        };
        // A view, so the pieces below are slices of the row's bytes, not copies.
        const QByteArrayView bytes(answer);
        QVERIFY(check(read({bytes}, bound), "whole"));
        QList<QByteArrayView> single;
        for (qsizetype i = 0; i < bytes.size(); ++i)
            single << bytes.sliced(i, 1);
        QVERIFY(check(read(single, bound), "a byte at a time"));
        // Answers beyond 8 KB (the framing bounds' rows) are cut at a stride, each run costing what
        // the answer holds; a byte at a time has cut them everywhere already.
        const qsizetype step = std::max<qsizetype>(1, bytes.size() / 8192);
        // The first cut bytes arrive as one piece, the rest as another.
        for (qsizetype cut = 1; cut < bytes.size(); cut += step)
            QVERIFY(check(read({bytes.first(cut), bytes.sliced(cut)}, bound),
                          QStringLiteral("cut at %1").arg(cut)));
    }

    // What the head says is read as sent: the final answer's headers, never an interim's or the
    // trailers, the reason phrase as it stands.
    void headsAreTheFinalAnswers() {
        // One feed holds an interim head, the final head, the body and trailers; the parser stops
        // at HeadDone with the body still unread.
        HttpAnswerParser parser(kBound);
        QCOMPARE(
            parser.feed(
                head("HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n") +
                head("HTTP/1.1 200 Fine, thanks\r\nX-One: a\r\nx-one: b\r\nTransfer-Encoding: chunked\r\n") +
                "1\r\nx\r\n0\r\nX-Trailer: t\r\n\r\n"),
            Progress::HeadDone);
        QCOMPARE(parser.status(), 200);
        // The reason phrase keeps its comma and blank as sent.
        QCOMPARE(parser.reasonPhrase(), QByteArray("Fine, thanks"));
        // The 103's Link header is not among the final answer's headers.
        QCOMPARE(parser.header("Link"), QByteArray());
        // Lookup ignores case, and with two X-One headers the first, "a", is returned.
        QCOMPARE(parser.header("X-ONE"), QByteArray("a"));
        // Three entries: both X-One headers and Transfer-Encoding, so duplicates are kept.
        QCOMPARE(parser.headers().size(), 3);
        // Going on with no new bytes reads the rest already given, up to Done.
        QCOMPARE(parser.feed({}), Progress::Done);
        // The trailer, read after the head, is not added to the headers.
        QCOMPARE(parser.header("X-Trailer"), QByteArray());
        QCOMPARE(parser.body(), QByteArray("x"));
    }

    // A server that streams framing without body: whatever it sends, the parser stops it within a
    // bounded number of bytes, and holds no more than a line of them.
    void framingWithoutBodyIsCutOffEarly_data() {
        // Each piece is sent again and again, as an endless stream would be.
        QTest::addColumn<QByteArray>("piece");
        // A single extension already longer than a chunk line may be, so the first piece is
        // refused.
        QTest::newRow("extensions of 60 kB") << "1;e=" + QByteArray(60 * 1024, 'e') + "\r\nx\r\n";
        QTest::newRow("extensions of 4,000 bytes") << "1;e=" + QByteArray(4000, 'e') + "\r\nx\r\n";
        QTest::newRow("leading zeros") << QByteArray(4000, '0') + "1\r\nx\r\n";
        QTest::newRow("trailers") << QByteArray("X-T: " + QByteArray(4000, 't') + "\r\n");
    }
    void framingWithoutBodyIsCutOffEarly() {
        QFETCH(QByteArray, piece);
        // A bound of 1 MB keeps TooLarge out of reach, so the refusal can only come from the
        // framing's own bounds.
        HttpAnswerParser parser(1024 * 1024);
        QCOMPARE(parser.feed(kChunked), Progress::HeadDone);
        // The trailer row first sends a body and the last chunk, so every later piece lands among
        // the trailers.
        if (piece.startsWith("X-T")) QCOMPARE(parser.feed("1\r\nx\r\n0\r\n"), Progress::NeedMore);
        qint64 fed = 0;
        Progress progress = Progress::NeedMore;
        // The 10 MB cap ends the loop if the parser never refuses, and the comparison below then
        // fails instead of the test hanging.
        while (progress == Progress::NeedMore && fed < 10 * 1024 * 1024) {
            progress = parser.feed(piece);
            fed += piece.size();
        }
        QCOMPARE(progress, Progress::Failed);
        QCOMPARE(parser.failure(), HttpFailure::Malformed);
        // At most twice kMaxChunkExtraBytes of framing plus the one piece that crossed the line,
        // whatever the piece.
        QVERIFY2(fed <= 2 * HttpAnswerParser::kMaxChunkExtraBytes + piece.size(),
                 qPrintable(QString::number(fed)));
    }
};

// A QCoreApplication and no GUI, since the parser needs no window.
QTEST_GUILESS_MAIN(TestHttpGet)
#include "tst_httpget.moc"
