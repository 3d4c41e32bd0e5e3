// SPDX-License-Identifier: GPL-3.0-or-later
// The server against slow, idle and greedy clients, over real TCP on loopback: time-outs, the
// connection caps and the open-file limit. Other loopback addresses (127.0.0.2, ...) stand for
// other clients.
#include "ServerKit.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHalfRequest = "GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n";
const QByteArray kRequest = kHalfRequest + "\r\n";
const QStringList kPatient = {"--request-timeout", "60", "--idle-timeout", "60"};

// Waits for the server to close `socket`, gathering what it sent before.
bool waitClosed(QTcpSocket& socket, QByteArray* received, int ms) {
    const bool closed = QTest::qWaitFor(
        [&] {
            *received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        ms);
    *received += socket.readAll();
    return closed;
}

using Sockets = std::vector<std::unique_ptr<QTcpSocket>>;

} // namespace

class TestServerGuard : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString db() const { return "sqlite:" + dir_.filePath("scores.sqlite"); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Holders open their connections and send half a request each; then a newcomer asks for
    // /healthz and is either served or closed at once, without an answer.
    void connectionCaps_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("holders");
        QTest::addColumn<QString>("newcomer");
        QTest::addColumn<bool>("refused");
        const QStringList four(4, "127.0.0.1");
        QTest::newRow("another address is served")
            << QStringList{"--max-connections-per-address", "4"} << four << "127.0.0.2" << false;
        QTest::newRow("one beyond the per-address cap is closed")
            << QStringList{"--max-connections-per-address", "4"} << four << "127.0.0.1" << true;
        QTest::newRow("one beyond the total cap is closed")
            << QStringList{"--max-connections", "3", "--max-connections-per-address", "0"}
            << QStringList{"127.0.0.1", "127.0.0.2", "127.0.0.3"} << "127.0.0.4" << true;
        QTest::newRow("a trusted proxy is not capped per address")
            << QStringList{"--max-connections-per-address", "2", "--trusted-proxy", "127.0.0.1"}
            << QStringList(3, "127.0.0.1") << "127.0.0.1" << false;
    }
    void connectionCaps() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, holders);
        QFETCH(QString, newcomer);
        QFETCH(bool, refused);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(db(), args + kPatient, &error), qPrintable(error));

        Sockets held;
        for (const QString& source : holders) {
            held.push_back(connectFrom(source, server.port()));
            QVERIFY(held.back());
            held.back()->write(kHalfRequest);
        }
        // The server accepts in order, so the holders are in before the newcomer.
        const auto late = connectFrom(newcomer, server.port());
        QVERIFY(late);
        late->write(kRequest);
        if (refused) {
            QByteArray received;
            QVERIFY(waitClosed(*late, &received, 10000)); // long before any time-out
            QCOMPARE(received, QByteArray());
            // A place given back is free for the next one.
            held.front()->disconnectFromHost();
            held.erase(held.begin());
            QVERIFY(QTest::qWaitFor(
                [&] { return httpGetFrom(newcomer, server.port(), "/healthz").status == 200; }, 10000));
        } else {
            QCOMPARE(readReply(*late).status, 200);
        }
        for (const auto& socket : held)
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    }

    // The default cap keeps the server below its open-file limit: past the cap new connections
    // are closed at once instead of waiting unanswered in the backlog, and a freed place serves
    // the next client.
    void totalCapStaysBelowTheFileLimit() {
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(db(), QStringList{"--max-connections-per-address", "0"} + kPatient, &error,
                              {"prlimit", "--nofile=256:256"}),
                 qPrintable(error));
        QVERIFY(server.waitForOutput("connections").contains("at most 192 connections"));
        Sockets sockets;
        for (int i = 0; i < 230; ++i) {
            sockets.push_back(connectFrom("127.0.0.1", server.port()));
            QVERIFY(sockets.back());
            sockets.back()->write(kHalfRequest);
        }
        auto stillOpen = [&] {
            return std::count_if(sockets.cbegin(), sockets.cend(), [](const auto& s) {
                s->readAll();
                return s->state() == QAbstractSocket::ConnectedState;
            });
        };
        QVERIFY(QTest::qWaitFor([&] { return stillOpen() == 192; }, 10000));
        for (int i = 0; i < 10; ++i)
            sockets[size_t(i)]->abort();
        QVERIFY(QTest::qWaitFor([&] { return httpGet(server.port(), "/healthz").status == 200; }, 10000));
        QCOMPARE(stillOpen(), 182);
    }

    void timeouts_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("send");
        QTest::addColumn<int>("answersFirst"); // whole requests answered 200 before the wait
        QTest::addColumn<bool>("trickle");     // a byte every 100 ms while waiting
        QTest::addColumn<int>("status");       // answered before the close; 0: closed silently
        const QStringList requestTimeout = {"--request-timeout", "0.5", "--idle-timeout", "60"};
        const QStringList idleTimeout = {"--request-timeout", "60", "--idle-timeout", "0.5"};
        QTest::newRow("half a request") << requestTimeout << kHalfRequest << 0 << false << 408;
        QTest::newRow("a request trickled")
            << requestTimeout << QByteArray("GET /healthz HTTP/1.1\r\nX-Slow: ") << 0 << true << 408;
        QTest::newRow("silent from the start") << idleTimeout << QByteArray() << 0 << false << 0;
        QTest::newRow("kept alive after two answers") << idleTimeout << QByteArray() << 2 << false << 0;
        QTest::newRow("after an answer, half a request")
            << requestTimeout << kHalfRequest << 1 << false << 408; // the clock starts anew per request
    }
    void timeouts() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, send);
        QFETCH(int, answersFirst);
        QFETCH(bool, trickle);
        QFETCH(int, status);
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(db(), args, &error), qPrintable(error));
        // The clock starts before whatever starts the server's own (the connection, the last answer,
        // the first byte of `send`), so it can only read more than the server waited.
        QElapsedTimer clock;
        clock.start();
        const auto socket = connectFrom("127.0.0.1", server.port());
        QVERIFY(socket);
        for (int i = 0; i < answersFirst; ++i) {
            clock.start();
            socket->write(kRequest);
            const HttpReply reply = readReply(*socket);
            QCOMPARE(reply.status, 200);
            QVERIFY(!reply.headers.contains("close"));
        }
        socket->write(send);
        QTimer drip;
        QObject::connect(&drip, &QTimer::timeout, socket.get(), [&] { socket->write("a"); });
        if (trickle) drip.start(100);

        QByteArray received;
        QVERIFY(waitClosed(*socket, &received, 20000));
        // Closed by its time-out (0.5 s), not before; the two clocks are read in whole milliseconds.
        QVERIFY2(clock.elapsed() >= 500 - 1, qPrintable(QString::number(clock.elapsed())));
        if (status)
            QVERIFY2(received.startsWith("HTTP/1.1 " + QByteArray::number(status)), received.constData());
        else
            QCOMPARE(received, QByteArray());
        QCOMPARE(httpGet(server.port(), "/healthz").status, 200);
    }

    // Nobody reads the server's standard output (a stalled journal, a paused pager): the pipe fills
    // with the request log long before the last request, and every request is answered all the
    // same; SIGTERM still stops the server cleanly.
    void unreadLogStallsNothing() {
        const QString fifo = dir_.filePath("log.fifo");
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // The one reader of the pipe, which reads the first lines and then nothing.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(reader >= 0);
        const auto closeReader = qScopeGuard([reader] { ::close(reader); });
        QProcess server;
        server.setStandardOutputFile(fifo);
        server.start(qEnvironmentVariable("SORVIKA_SERVER_BIN"),
                     {"--listen", "127.0.0.1:0", "--db", db(), "--rate-limit", "0"});
        QVERIFY(server.waitForStarted());
        QByteArray start;
        static const QRegularExpression listening(R"(listening on http://127\.0\.0\.1:(\d+)/)");
        QRegularExpressionMatch port;
        QVERIFY(QTest::qWaitFor(
            [&] {
                char chunk[4096];
                const ssize_t n = ::read(reader, chunk, sizeof chunk);
                if (n > 0) start.append(chunk, n);
                port = listening.match(QString::fromUtf8(start));
                return port.hasMatch();
            },
            20000));
        const auto socket = connectFrom("127.0.0.1", quint16(port.captured(1).toUInt()));
        QVERIFY(socket);
        for (int i = 0; i < 3000; ++i) { // about 200 kB of log, a 64 kB pipe
            socket->write(kRequest);
            QCOMPARE(readReply(*socket).status, 200);
        }
        server.terminate();
        QVERIFY(server.waitForFinished(10000));
        QCOMPARE(server.exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.exitCode(), 0);
    }

    void openFileLimit_data() {
        QTest::addColumn<QString>("nofile"); // soft:hard, as prlimit takes it
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("starts");
        QTest::addColumn<QString>("says");
        QTest::newRow("the default cap shrinks to a low limit")
            << "256:256" << QStringList() << true << "at most 192 connections, 32 per address";
        QTest::newRow("the soft limit is raised for the cap")
            << "256:4096" << QStringList{"--max-connections", "1000"} << true
            << "at most 1000 connections, 32 per address; time-outs 10 s for a request, 15 s idle; "
               "open-file limit 1064";
        QTest::newRow("a cap above the hard limit is refused")
            << "256:256" << QStringList{"--max-connections", "1000"} << false
            << "--max-connections 1000 needs 1064 open files, but this process may open only 256";
    }
    void openFileLimit() {
        QFETCH(QString, nofile);
        QFETCH(QStringList, args);
        QFETCH(bool, starts);
        QFETCH(QString, says);
        ServerProcess server;
        QString error;
        QCOMPARE(server.start(db(), args, &error, {"prlimit", "--nofile=" + nofile}), starts);
        const QString output = starts ? QString::fromUtf8(server.waitForOutput("open-file limit")) : error;
        QVERIFY2(output.contains(says), qPrintable(output));
    }
};

QTEST_GUILESS_MAIN(TestServerGuard)
#include "tst_server_guard.moc"
