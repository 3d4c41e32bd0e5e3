// SPDX-License-Identifier: GPL-3.0-or-later
// Two instances of the server on one PostgreSQL database behind nginx, as docs/server.md deploys them
// (tests/server/farm.sh), driven through nginx from 127.0.0.2 and 127.0.0.3 as two players would.
// Runs under with-postgres.sh, which provides the database.
#include "ServerKit.h"
#include "TestDb.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <deque>
#include <functional>
#include <vector>

namespace {

const QStringList kClients = {"127.0.0.2", "127.0.0.3"};

// Keeps `connections` requests under way at once over kept-alive connections from the given source
// addresses in turn, each answer handed to `done` (status 0: the connection failed before one came).
class Loader {
public:
    using Done = std::function<void(const QByteArray& target, int status, const QString& body)>;
    Loader(quint16 port, int connections, Done done) : port_(port), done_(std::move(done)) {
        for (int i = 0; i < connections; ++i)
            links_.push_back({nullptr, kClients[i % kClients.size()], {}, {}});
    }
    void add(const QByteArray& target) { queue_.push_back(target); }
    // Runs until the queue is empty and every answer is in; false on time-out.
    bool run(int ms) {
        for (Link& link : links_)
            next(link);
        return QTest::qWaitFor([this] { return queue_.empty() && busy() == 0; }, ms);
    }
    void stopFeeding() { queue_.clear(); }

private:
    struct Link {
        std::unique_ptr<QTcpSocket> socket;
        QString source;
        QByteArray pending; // the target under way, empty when idle
        QByteArray received;
    };
    int busy() const {
        int n = 0;
        for (const Link& link : links_)
            n += !link.pending.isEmpty();
        return n;
    }
    void next(Link& link) {
        if (queue_.empty()) return;
        link.pending = queue_.front();
        queue_.pop_front();
        if (!link.socket || link.socket->state() != QAbstractSocket::ConnectedState) {
            link.socket = connectFrom(link.source, port_);
            if (!link.socket) return finish(link, 0, {});
            QObject::connect(link.socket.get(), &QTcpSocket::readyRead, [this, &link] { read(link); });
            QObject::connect(link.socket.get(), &QTcpSocket::disconnected, [this, &link] {
                if (!link.pending.isEmpty()) finish(link, 0, {});
            });
        }
        link.received.clear();
        link.socket->write("GET " + link.pending + " HTTP/1.1\r\nHost: sorvika.test\r\n\r\n");
    }
    void read(Link& link) {
        link.received += link.socket->readAll();
        const qsizetype end = link.received.indexOf("\r\n\r\n");
        if (end < 0) return;
        static const QRegularExpression length(R"((?i)\r\ncontent-length:\s*(\d+))");
        const auto m = length.match(QString::fromLatin1(link.received.left(end)));
        const qsizetype size = m.hasMatch() ? m.captured(1).toLongLong() : 0;
        if (link.received.size() < end + 4 + size) return;
        finish(link, link.received.mid(9, 3).toInt(), QString::fromUtf8(link.received.mid(end + 4, size)));
    }
    void finish(Link& link, int status, const QString& body) {
        const QByteArray target = std::exchange(link.pending, {});
        if (status == 0 && link.socket) link.socket.release()->deleteLater(); // may be in its own signal
        done_(target, status, body);
        next(link);
    }

    quint16 port_;
    Done done_;
    std::deque<QByteArray> queue_;
    std::vector<Link> links_;
};

struct Row {
    int rank;
    QString name, time;
};

QList<Row> boardRows(const QString& html) {
    static const QRegularExpression row(
        R"re(<tr[^>]*><td align="right">(\d+)</td><td>(.*?)</td><td[^>]*>\d</td><td align="right">(.*?)</td></tr>)re");
    QList<Row> rows;
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        rows.append({m.captured(1).toInt(), m.captured(2), m.captured(3)});
    }
    return rows;
}

// Established TCP connections to the instances' ports, as the kernel lists them (both ends are on
// this machine: the ones whose far end is an instance are nginx's).
int connectionsTo(const QList<Farm::Instance>& instances) {
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(table);
        if (!file.open(QIODevice::ReadOnly)) continue;
        file.readLine(); // the column names
        while (!file.atEnd()) {
            // sl local_address rem_address st ...: addresses as HEX-ADDRESS:HEX-PORT, state 01 established
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() < 4 || fields[3] != "01") continue;
            const quint16 port = quint16(fields[2].split(':').value(1).toUInt(nullptr, 16));
            for (const Farm::Instance& instance : instances)
                count += port == instance.port;
        }
    }
    return count;
}

QString tableOf(const QString& html) {
    return html.section("<table", 1).section("</table>", 0, 0);
}

QByteArray nameOf(int player) {
    return "farm" + QByteArray::number(player).rightJustified(4, '0');
}

} // namespace

class TestServerFarm : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    TestDb db_;
    int farms_ = 0;

    // A fresh farm of two instances with these server options.
    bool startFarm(Farm& farm, const QStringList& serverArgs, bool* unavailable = nullptr) {
        QString error;
        bool missing = false;
        const bool ok = farm.start(dir_.filePath(QString("farm%1").arg(++farms_)), 2, db_.location,
                                   serverArgs, &error, &missing);
        if (unavailable) *unavailable = missing;
        if (!ok) qWarning("%s", qPrintable(error));
        return ok;
    }
    static QString logOf(const Farm::Instance& instance) {
        QFile file(instance.log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsSet("SORVIKA_TEST_PG_UNAVAILABLE"))
            QSKIP(qPrintable("PostgreSQL could not be started: " +
                             qEnvironmentVariable("SORVIKA_TEST_PG_UNAVAILABLE")));
        if (!qEnvironmentVariableIsSet("SORVIKA_TEST_DB"))
            QSKIP("needs a PostgreSQL database: run it through with-postgres.sh");
        QVERIFY(dir_.isValid());
        // The first instance makes the schema; the fixture looks at the database after it.
        ServerProcess schema;
        QString error;
        QVERIFY2(schema.start(qEnvironmentVariable("SORVIKA_TEST_DB"), {}, &error), qPrintable(error));
        schema.stop();
        QVERIFY2(db_.open(qEnvironmentVariable("SORVIKA_TEST_DB"), &error), qPrintable(error));
        Farm trial;
        bool unavailable = false;
        if (!startFarm(trial, {}, &unavailable) && unavailable) QSKIP("nginx could not be had (see above)");
        QVERIFY(trial.port());
    }
    void init() { db_.clear(); }

    // Players upload through nginx, several at once, some of them twice with another record: each
    // is stored once with the better record, the rank counters agree with the players, both
    // instances took uploads, and both show the same board as nginx once their page cache has aged.
    void uploadsKeptOnceRanksAgree() {
        Farm farm;
        QVERIFY(startFarm(farm, {"--rate-limit", "0"}));
        QHash<int, QPair<int, int>> best; // player: (level, key) of the better upload
        QList<QByteArray> uploads;
        for (int player = 0; player < 240; ++player) {
            const int level = 1 + player % 5, time = player % 7 == 0 ? -1 : 20 + (player * 37) % 500;
            uploads << uploadTarget(nameOf(player), player, level, time);
            best[player] = {level, time < 0 ? INT_MAX : time};
            if (player % 3 == 0) { // a second upload, better or worse, may go to the other instance
                const int time2 = 20 + (player * 53) % 500;
                uploads << uploadTarget(nameOf(player), player, level, time2);
                best[player].second = std::min(best[player].second, time2);
            }
        }
        int answered = 0, failed = 0;
        Loader loader(farm.port(), 12, [&](const QByteArray&, int status, const QString&) {
            ++answered;
            failed += status != 200;
        });
        for (const QByteArray& target : uploads)
            loader.add(target);
        QVERIFY(loader.run(60000));
        QCOMPARE(answered, uploads.size());
        QCOMPARE(failed, 0);

        QSqlQuery q(db_.connection);
        QVERIFY(q.exec("SELECT uid, level, time_key FROM players"));
        int stored = 0;
        while (q.next()) {
            ++stored;
            QCOMPARE((QPair<int, int>(q.value(1).toInt(), q.value(2).toInt())),
                     best.value(q.value(0).toInt()));
        }
        QCOMPARE(stored, best.size());
        // The counters behind the ranks, written by both instances at once, still count the players.
        for (const char* check :
             {"SELECT COUNT(*) FROM (SELECT level, COUNT(*) AS n FROM players GROUP BY level) p"
              " FULL JOIN (SELECT * FROM level_totals WHERE n <> 0) t USING (level) WHERE p.n IS DISTINCT "
              "FROM t.n",
              "SELECT COUNT(*) FROM (SELECT level, time_key, COUNT(*) AS n FROM players GROUP BY level, "
              "time_key) p"
              " FULL JOIN (SELECT * FROM rank_buckets WHERE n <> 0) b USING (level, time_key)"
              " WHERE p.n IS DISTINCT FROM b.n",
              "SELECT COUNT(*) FROM (SELECT level, time_key / 64 AS block, COUNT(*) AS n FROM players"
              " GROUP BY level, time_key / 64) p FULL JOIN (SELECT * FROM rank_blocks WHERE n <> 0) b"
              " USING (level, block) WHERE p.n IS DISTINCT FROM b.n"}) {
            QVERIFY2(q.exec(check) && q.next(), qPrintable(q.lastError().text()));
            QVERIFY2(q.value(0).toInt() == 0, check);
        }
        for (const Farm::Instance& instance : farm.instances())
            QVERIFY2(logOf(instance).contains("GET /revdata.php 200"), "an instance took no upload");

        // Every page, straight from each instance and through nginx, within the page cache's age.
        for (const QByteArray& target : {QByteArray("/phb.php"), QByteArray("/phb.php?page=3"),
                                         QByteArray("/phb.php?page=5"), QByteArray("/phb.php?level=2")}) {
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    const QString viaNginx = tableOf(httpGet(farm.port(), target).body);
                    return !viaNginx.isEmpty() &&
                           tableOf(httpGet(farm.instances()[0].port, target).body) == viaNginx &&
                           tableOf(httpGet(farm.instances()[1].port, target).body) == viaNginx;
                }(),
                5000);
        }
        const QList<Row> first = boardRows(httpGet(farm.port(), "/phb.php").body);
        QCOMPARE(first.size(), 50);
        QCOMPARE(first[0].rank, 1);

        // A new best through either instance shows on both within the cache's age (1 s by default).
        Farm cached;
        QVERIFY(startFarm(cached, {"--rate-limit", "0"}));
        for (const Farm::Instance& instance : cached.instances())
            QVERIFY(!boardRows(httpGet(instance.port, "/phb.php?level=5").body).isEmpty());
        QCOMPARE(httpGetFrom(kClients[0], cached.port(), uploadTarget("newleader", 9999, 5, 11)).status, 200);
        for (const Farm::Instance& instance : cached.instances())
            QTRY_COMPARE_WITH_TIMEOUT(
                boardRows(httpGet(instance.port, "/phb.php?level=5").body).value(0).name,
                QString("newleader"), 5000);
    }

    // The instances see the player's own address, not nginx's nor one the player wrote in the header:
    // they log it, and their rate limit counts it. nginx caps the requests under way per player.
    void clientAddressIsTheRealOne() {
        Farm farm;
        QVERIFY(startFarm(farm, {"--rate-limit", "20"}));
        int ok = 0, limited = 0;
        for (int i = 0; i < 60; ++i) {
            const auto socket = connectFrom(kClients[0], farm.port());
            QVERIFY(socket);
            socket->write("GET /healthz HTTP/1.1\r\nHost: sorvika.test\r\nX-Forwarded-For: 10.9.9.9\r\n\r\n");
            const int status = readReply(*socket).status;
            ok += status == 200;
            limited += status == 429;
        }
        // Each instance allows 20 a minute to 127.0.0.2: the farm about twice that, never all 60.
        QVERIFY2(limited > 0 && ok >= 20 && ok <= 45,
                 qPrintable(QString("%1 served, %2 refused").arg(ok).arg(limited)));
        QCOMPARE(httpGetFrom(kClients[1], farm.port(), "/healthz").status, 200);
        for (const Farm::Instance& instance : farm.instances()) {
            const QString log = logOf(instance);
            QVERIFY(log.contains("127.0.0.2 GET /healthz 429"));
            QVERIFY(!log.contains("10.9.9.9"));
            QVERIFY(!log.contains(QRegularExpression(R"(127\.0\.0\.1 GET /healthz 4)")));
        }
    }

    void requestsUnderWayCappedPerPlayer() {
        Farm farm;
        QVERIFY(startFarm(farm, {"--rate-limit", "0"}));
        // Both instances stopped: requests stay under way at nginx until they go on.
        for (const Farm::Instance& instance : farm.instances())
            ::kill(pid_t(instance.pid), SIGSTOP);
        std::vector<std::unique_ptr<QTcpSocket>> held;
        for (int i = 0; i < 32; ++i) {
            held.push_back(connectFrom(kClients[0], farm.port()));
            QVERIFY(held.back());
            held.back()->write("GET /phb.php HTTP/1.1\r\nHost: sorvika.test\r\n\r\n");
            held.back()->flush();
        }
        // nginx has passed each of them on once it holds a connection to an instance for each.
        QVERIFY(QTest::qWaitFor([&] { return connectionsTo(farm.instances()) == 32; }, 10000));
        const HttpReply refused = httpGetFrom(kClients[0], farm.port(), "/healthz"); // the 33rd, at once
        QCOMPARE(refused.status, 503);
        // nginx's own page, which names no version of it.
        QVERIFY2(refused.headers.contains("Server: nginx\r\n") && !refused.body.contains("nginx/"),
                 refused.headers.constData());
        const auto other = connectFrom(kClients[1], farm.port());
        QVERIFY(other);
        other->write("GET /healthz HTTP/1.1\r\nHost: sorvika.test\r\n\r\n");
        // Not refused: passed on like the others.
        QVERIFY(QTest::qWaitFor([&] { return connectionsTo(farm.instances()) == 33; }, 10000));
        for (const Farm::Instance& instance : farm.instances())
            ::kill(pid_t(instance.pid), SIGCONT);
        QCOMPARE(readReply(*other).status, 200);
        for (const auto& socket : held)
            QCOMPARE(readReply(*socket).status, 200);
    }

    // One instance dies by SIGKILL among uploads: every upload it acknowledged is stored, and nginx
    // sends the rest to the other without a single failed request.
    void killedInstanceLosesNothing() {
        Farm farm;
        QVERIFY(startFarm(farm, {"--rate-limit", "0"}));
        QSet<int> acknowledged;
        int failed = 0, afterKill = 0;
        bool killed = false;
        std::unique_ptr<Loader> loader;
        loader = std::make_unique<Loader>(
            farm.port(), 8, [&](const QByteArray& target, int status, const QString&) {
                const int player = QString::fromLatin1(target).section("UID=", 1).section('&', 0, 0).toInt();
                if (status == 200)
                    acknowledged.insert(player);
                else
                    ++failed;
                afterKill += killed;
                if (!killed && acknowledged.size() >= 150) {
                    killed = true;
                    ::kill(pid_t(farm.instances()[0].pid), SIGKILL);
                }
                if (killed && afterKill >= 300) loader->stopFeeding();
            });
        for (int player = 0; player < 2000; ++player)
            loader->add(uploadTarget(nameOf(player), player, 3, 100 + player));
        QVERIFY(loader->run(60000));
        QVERIFY(killed);
        QCOMPARE(failed, 0);
        QVERIFY(afterKill >= 300);

        const std::optional<QSet<int>> stored = db_.storedUids();
        QVERIFY(stored);
        for (int player : acknowledged)
            QVERIFY2(stored->contains(player),
                     qPrintable(QString("upload %1 was answered 200 but is gone").arg(player)));
        QVERIFY(logOf(farm.instances()[0]).contains("GET /revdata.php 200")); // it did take some before
        const HttpReply board = httpGet(farm.port(), "/phb.php?level=3");
        QCOMPARE(board.status, 200);
        QVERIFY(board.body.contains(QString("共 %1 名玩家").arg(stored->size())));
    }

    void cleanupTestCase() {}
};

QTEST_GUILESS_MAIN(TestServerFarm)
#include "tst_server_farm.moc"
