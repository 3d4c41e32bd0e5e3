// SPDX-License-Identifier: GPL-3.0-or-later
// The game server over real HTTP on loopback, against SQLite or (SORVIKA_TEST_DB) PostgreSQL.
#include "ServerKit.h"
#include "TestDb.h"

#include "game/Levels.h"
#include "server/Schema.h"

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One parsed leaderboard row: the rank as a number; the name, the title attribute and the time
// cell as the page shows them. The time is "—" for a player with no time.
struct Row {
    int rank;
    QString name, title, time;
};

// The board's table rows, in order.
QList<Row> boardRows(const QString& html) {
    // Matches the four cells of a row: a right-aligned rank, the name, a centred cell whose title
    // attribute holds the level title and whose text is one digit, and a right-aligned time. A row
    // laid out any other way is not picked up, so an empty list can mean a changed layout as well
    // as an empty board.
    static const QRegularExpression row(
        R"re(<tr[^>]*><td align="right">(\d+)</td><td>(.*?)</td><td align="center" title="(.*?)">\d</td>)re"
        R"re(<td align="right">(.*?)</td></tr>)re");
    QList<Row> rows;
    for (auto it = row.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        rows.append({m.captured(1).toInt(), m.captured(2), m.captured(3), m.captured(4)});
    }
    return rows;
}

// The rank an upload's answer states in its "第 <b>N</b> 名" phrase, or -1 when the page has no such
// phrase, as on a refused upload.
int rankIn(const QString& uploadPage) {
    static const QRegularExpression rank(R"(第 <b>(\d+)</b> 名)");
    const auto m = rank.match(uploadPage);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The level's title from the game's own table, decoded from UTF-8, so rows are compared with the
// same text the game uses.
QString title(int level) {
    return QString::fromUtf8(game::levelTitle(level));
}

// Requests each sent on a connection of its own ("Connection: close"), one every `gapMs`, each
// answer's status and time kept; `tick(i)` runs before the i-th is sent.
struct Shot {
    // The request target that follows "GET ".
    QByteArray target;
    int uid = -1;    // an upload's player, else -1
    int status = -1; // 0: closed without an answer
    // Milliseconds from starting to connect until the answer was read or the connection failed.
    qint64 ms = 0;
};
// A timer sends one shot per tick, each on a new socket with its own buffer and clock. These stay
// alive until the shot's finish runs on disconnect or on error. The call then waits until every
// shot is done, allowing 60 s plus the whole sending time.
void fire(quint16 port, QList<Shot>& shots, int gapMs, const std::function<void(int)>& tick) {
    // next is the index of the next shot to send; done counts the shots whose answer (or failure)
    // is recorded.
    int next = 0, done = 0;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
        // Once every shot is out, the timer stops and a late timeout does nothing.
        if (next >= shots.size()) return sender.stop();
        tick(next);
        // finish writes into this element after this lambda has returned, so shots must not be
        // resized until fire returns.
        Shot& shot = shots[next++];
        auto* socket = new QTcpSocket;
        auto* received = new QByteArray;
        auto* clock = new QElapsedTimer;
        clock->start();
        // Runs on disconnect or on error, whichever comes first. The status check turns the second
        // call into a no-op, so the buffer and clock are deleted only once and done counts each
        // shot once.
        const auto finish = [&, socket, received, clock] {
            if (shot.status >= 0) return;
            *received += socket->readAll();
            // "HTTP/1.1 503 Service Unavailable" gives 503 from characters 9 to 11. A connection
            // that closes or fails with no status line records 0.
            shot.status = received->startsWith("HTTP/1.1 ") ? received->mid(9, 3).toInt() : 0;
            shot.ms = clock->elapsed();
            ++done;
            // deleteLater instead of delete, because this runs inside one of the socket's own
            // signals.
            socket->deleteLater();
            delete received;
            delete clock;
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, received] { *received += socket->readAll(); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, finish);
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket, finish);
        socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        socket->write("GET " + shot.target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    });
    // The first shot goes out one gap after the start, and the next ones one gap apart.
    sender.start(gapMs);
    // The allowance grows with the run: 260 shots 50 ms apart give 60000 + 13000 = 73000 ms.
    QVERIFY(QTest::qWaitFor([&] { return done == shots.size(); }, 60000 + gapMs * shots.size()));
}

// The processes of the PostgreSQL cluster the suite runs against (with-postgres.sh), postmaster first.
QList<pid_t> clusterProcesses() {
    // The first line of postmaster.pid is the postmaster's PID. With no file, or no positive
    // number in it, the list comes back empty, and stalledDatabase then skips.
    QFile pidFile(qEnvironmentVariable("SORVIKA_TEST_PG_DATA") + "/postmaster.pid");
    if (!pidFile.open(QIODevice::ReadOnly)) return {};
    const pid_t postmaster = pid_t(pidFile.readLine().trimmed().toLongLong());
    if (postmaster <= 0) return {};
    QList<pid_t> pids{postmaster};
    // Every directory of /proc is tried. Those without a readable stat file are passed over, and a
    // process is kept only when its parent is the postmaster, so the list holds its direct
    // children.
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // pid (comm) state ppid ...: the name may hold blanks, the fields after its ')' do not.
        const QByteArray line = stat.readAll();
        // For "123 (postgres: writer) S 100 ..." this gives ["S", "100", ...]: fields[1] is the
        // parent's PID, whatever blanks the name holds.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == postmaster) pids << pid_t(entry.toLongLong());
    }
    return pids;
}

} // namespace

// The suite's fixture: one shared server on the suite's database, started once with rate limiting
// and the board cache off, and the players table emptied before each test. Tests that need other
// flags, a stoppable server or a database of their own start a ServerProcess beside it.
class TestServerE2E : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The fixture's own connection, opened after the server has made the schema. Tests read, check
    // and empty the store through it behind the server's back.
    TestDb db_;
    ServerProcess server_;

    // Sends to the shared server; tests with a server of their own call httpGet with that server's
    // port.
    HttpReply get(const QByteArray& target) { return httpGet(server_.port(), target); }

    // A database of its own for one test, new and empty: a file beside the suite's, or another
    // database of the suite's PostgreSQL cluster.
    int freshDatabases_ = 0;
    // A counter names the databases fresh1, fresh2 and so on. For SQLite the file simply does not
    // exist yet. For PostgreSQL an old database of that name is dropped, a new one is created
    // through the fixture's connection, and the URL's path is replaced by the new name. A failed
    // CREATE only warns; the location is returned either way.
    QString freshDatabase() {
        const QString name = QString("fresh%1").arg(++freshDatabases_);
        if (db_.location.startsWith("sqlite:")) return "sqlite:" + dir_.filePath(name + ".sqlite");
        QSqlQuery q(db_.connection);
        q.exec("DROP DATABASE IF EXISTS " + name);
        if (!q.exec("CREATE DATABASE " + name)) qWarning("%s", qPrintable(q.lastError().text()));
        QUrl url(db_.location);
        url.setPath("/" + name);
        return url.toString();
    }
    // A connection of the test's own to `location`, named `name`.
    static QSqlDatabase openDb(const QString& location, const QString& name) {
        QString error;
        QSqlDatabase db;
        if (location.startsWith("sqlite:")) {
            db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(location.mid(7));
        } else {
            const QUrl url(location);
            db = QSqlDatabase::addDatabase("QPSQL", name);
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setUserName(url.userName());
            db.setPassword(url.password());
            db.setDatabaseName(url.path().mid(1));
        }
        if (!db.open()) qWarning("%s", qPrintable(db.lastError().text()));
        return db;
    }
    // One number the database answers to `sql`.
    static qint64 number(const QSqlDatabase& db, const QString& sql) {
        QSqlQuery q(db);
        if (!q.exec(sql) || !q.next()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return -1;
        }
        return q.value(0).toLongLong();
    }
    // Rows where the rank counters disagree with the players they count.
    static qint64 counterMismatches(const QSqlDatabase& db) {
        qint64 wrong = 0;
        for (const char* check :
             {"SELECT COUNT(*) FROM (SELECT level, COUNT(*) AS n FROM players GROUP BY level) p"
              " LEFT JOIN level_totals t USING (level) WHERE t.n IS NULL OR p.n <> t.n",
              "SELECT COUNT(*) FROM (SELECT level, time_key, COUNT(*) AS n FROM players GROUP BY level, "
              "time_key) p"
              " LEFT JOIN rank_buckets b USING (level, time_key) WHERE b.n IS NULL OR p.n <> b.n",
              "SELECT COUNT(*) FROM (SELECT level, time_key / 64 AS block, COUNT(*) AS n FROM players"
              " GROUP BY level, time_key / 64) p LEFT JOIN rank_blocks b USING (level, block)"
              " WHERE b.n IS NULL OR p.n <> b.n",
              "SELECT COUNT(*) FROM level_totals t WHERE n <> (SELECT COUNT(*) FROM players p WHERE p.level "
              "= t.level)"})
            wrong += number(db, check);
        return wrong;
    }
    // The name is turned into GBK bytes before the target is built, since uploads carry GBK
    // nicknames.
    HttpReply upload(const QString& name, int uid, int level, int minTime) {
        return get(uploadTarget(gbk(name), uid, level, minTime));
    }

private slots:
    // Runs once before every test. Without PostgreSQL the suite is skipped when the environment
    // says the cluster could not be started; otherwise the shared server is started on the chosen
    // store.
    void initTestCase() {
        if (qEnvironmentVariableIsSet("SORVIKA_TEST_PG_UNAVAILABLE"))
            QSKIP(qPrintable("PostgreSQL could not be started: " +
                             qEnvironmentVariable("SORVIKA_TEST_PG_UNAVAILABLE")));
        QVERIFY(dir_.isValid());
        // Without SORVIKA_TEST_DB, the store is a new SQLite file in the suite's temporary
        // directory.
        const QString location = qEnvironmentVariableIsSet("SORVIKA_TEST_DB")
                                     ? qEnvironmentVariable("SORVIKA_TEST_DB")
                                     : "sqlite:" + dir_.filePath("scores.sqlite");
        QString error;
        // The fixture empties the store behind the server's back: no cached pages then.
        QVERIFY2(server_.start(location, {"--rate-limit", "0", "--board-cache-ms", "0"}, &error),
                 qPrintable(error));
        QVERIFY2(db_.open(location, &error), qPrintable(error)); // after the server made the schema
    }
    // Every test starts with no players. Because the shared server keeps no cached pages, its next
    // page reflects the empty table.
    void init() { db_.clear(); }

    // A first upload is recorded at rank 1 and answered as UTF-8 HTML. The board shows the GBK
    // name decoded, the level's title and the time, and the home page links to the board.
    void uploadThenBoard() {
        const HttpReply up = upload("数独玩家一号", 4321, 3, 245);
        QCOMPARE(up.status, 200);
        QVERIFY(up.headers.contains("text/html; charset=utf-8"));
        QVERIFY(up.body.contains("已记入排行榜"));
        QCOMPARE(rankIn(up.body), 1);

        const HttpReply board = get("/phb.php");
        QCOMPARE(board.status, 200);
        const QList<Row> rows = boardRows(board.body);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].rank, 1);
        QCOMPARE(rows[0].name, QString("数独玩家一号"));
        QCOMPARE(rows[0].title, title(3));
        QCOMPARE(rows[0].time, QString("245"));

        const HttpReply home = get("/");
        QCOMPARE(home.status, 200);
        QVERIFY(home.body.contains("href=\"/phb.php\""));
    }

    // The rows spell out which record is kept. A higher level wins whatever the times; at the same
    // level a lower time wins; any time beats none; an equal record changes nothing. shownTime is
    // the board's time cell, with "—" for no time.
    void keepsOnlyTheBest_data() {
        QTest::addColumn<int>("level1");
        QTest::addColumn<int>("time1");
        QTest::addColumn<int>("level2");
        QTest::addColumn<int>("time2");
        QTest::addColumn<bool>("improved");
        QTest::addColumn<QString>("shownTime");
        QTest::addColumn<int>("shownLevel");
        QTest::newRow("faster wins") << 2 << 300 << 2 << 200 << true << "200" << 2;
        QTest::newRow("slower loses") << 2 << 200 << 2 << 300 << false << "200" << 2;
        QTest::newRow("equal changes nothing") << 2 << 200 << 2 << 200 << false << "200" << 2;
        QTest::newRow("higher level beats time") << 2 << 50 << 3 << 900 << true << "900" << 3;
        QTest::newRow("lower level loses") << 4 << 900 << 3 << 20 << false << "900" << 4;
        QTest::newRow("a time beats none") << 1 << -1 << 1 << 500 << true << "500" << 1;
        QTest::newRow("none loses to a time") << 1 << 500 << 1 << -1 << false << "500" << 1;
        QTest::newRow("higher level without time") << 1 << 30 << 2 << -1 << true << "—" << 2;
    }
    // The first upload sets a record and the second one tries to beat it. The answer names the
    // record as stored only when it improved, and the board still has one row, showing the record
    // that was kept.
    void keepsOnlyTheBest() {
        QFETCH(int, level1);
        QFETCH(int, time1);
        QFETCH(int, level2);
        QFETCH(int, time2);
        QFETCH(bool, improved);
        QFETCH(QString, shownTime);
        QFETCH(int, shownLevel);
        QCOMPARE(upload("player", 7, level1, time1).status, 200);
        const HttpReply second = upload("player", 7, level2, time2);
        QCOMPARE(second.status, 200);
        // The "已记入排行榜" phrase marks a stored record. A 200 without it means the earlier record
        // stood.
        QCOMPARE(second.body.contains("已记入排行榜"), improved);
        const QList<Row> rows = boardRows(get("/phb.php").body);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].time, shownTime);
        QCOMPARE(rows[0].title, title(shownLevel));
        // Same UID, other name: another player.
        QCOMPARE(upload("player2", 7, 1, 999).status, 200);
        // The UID 7 upload under another name became a second row, so a player is known by UID and
        // name together.
        QCOMPARE(db_.playerCount(), 2);
    }

    // All six share UID 1 with different names, so they are six players. Ties share a rank and the
    // next rank skips ahead (1, 1, 3). A player with no time ranks after those of the same level
    // who have a time, but before any lower level.
    void ranksShareTiesAndPutNoTimeLast() {
        struct P {
            const char* name;
            int level, time, rank;
        };
        const P players[] = {{"fourth", 4, 50, 4},   {"first", 5, 100, 1}, {"fifth", 4, -1, 5},
                             {"also1st", 5, 100, 1}, {"third", 5, 200, 3}, {"sixth", 3, 10, 6}};
        for (const P& p : players)
            QCOMPARE(upload(p.name, 1, p.level, p.time).status, 200);
        // Re-sending each record unchanged stores nothing. The answer still reports the player's
        // rank, now checked with all six present.
        for (const P& p : players)
            QCOMPARE(rankIn(upload(p.name, 1, p.level, p.time).body),
                     p.rank); // an equal upload reports the rank
        const QList<Row> rows = boardRows(get("/phb.php").body);
        QCOMPARE(rows.size(), 6);
        // Board order: the two tied at level 5 and time 100, then time 200, level 4 with time 50,
        // level 4 with no time, then level 3.
        const int expected[] = {1, 1, 3, 4, 5, 6};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(rows[i].rank, expected[i]);
        QCOMPARE(rows[2].name, QString("third"));
        QCOMPARE(rows[4].name, QString("fifth"));
        QCOMPARE(rows[4].time, QString("—"));
    }

    void pagesAndLevelFilter() {
        // 70 players at level 2 and 50 at level 1, all different times: ranks are 1..120.
        for (int i = 0; i < 120; ++i) {
            const int level = i < 70 ? 2 : 1;
            // Names run from p0000 to p0119, zero-padded, and times from 100 to 219, so no two
            // records tie.
            QCOMPARE(upload(QString("p%1").arg(i, 4, 10, QChar('0')), i, level, 100 + i).status, 200);
        }
        const QList<Row> page1 = boardRows(get("/phb.php").body);
        const HttpReply second = get("/phb.php?page=2");
        const QList<Row> page2 = boardRows(second.body);
        const QList<Row> page3 = boardRows(get("/phb.php?page=3").body);
        QCOMPARE(page1.size(), 50);
        QCOMPARE(page2.size(), 50);
        QCOMPARE(page3.size(), 20);
        // p0000 is at level 2 with the lowest time, 100, so it heads the whole board.
        QCOMPARE(page1.first().name, QString("p0000"));
        QCOMPARE(page2.first().rank, 51);
        QCOMPARE(page3.last().rank, 120);
        QVERIFY(second.body.contains("href=\"/phb.php\">上一页"));
        QVERIFY(second.body.contains("href=\"/phb.php?page=3\">下一页"));
        // Nothing past the last page: page 4 has no rows.
        QVERIFY(boardRows(get("/phb.php?page=4").body).isEmpty());

        const QList<Row> level1 = boardRows(get("/phb.php?level=1").body);
        QCOMPARE(level1.size(), 50);
        QCOMPARE(level1.first().rank, 71); // ranks stay those of the whole board
        QCOMPARE(level1.first().title, title(1));
        // Level 2 holds 70 players, so its second page has ranks 51 to 70, ending with p0069.
        const QList<Row> level2p2 = boardRows(get("/phb.php?level=2&page=2").body);
        QCOMPARE(level2p2.size(), 20);
        QCOMPARE(level2p2.first().rank, 51);
        QCOMPARE(level2p2.last().name, QString("p0069"));
    }

    // Every page of the whole board and of each level against the order and ranks worked out here
    // from the stored records: ties across a page boundary, time keys on both sides of the counters'
    // 64-second spans, "no time" groups, a page running on into the next level, and improved records
    // that moved between counters.
    void pagesMatchTheFullOrder() {
        // A fixed seed makes every run upload the same records.
        QRandomGenerator rng(20240607);
        int uid = 0;
        // Each call adds a new player: the next UID, with a matching padded name.
        auto add = [&](int level, int time) {
            const int id = uid++;
            QCOMPARE(upload(QString("pl%1").arg(id, 4, 10, QChar('0')), id, level, time).status, 200);
        };
        // 45 players at level 5 with times 20 to 64 take ranks 1 to 45.
        for (int i = 0; i < 45; ++i)
            add(5, 20 + i);
        for (int i = 0; i < 12; ++i) // ranks 46..57: a "no time" tie spans pages 1 and 2
            add(5, -1);
        // Pairs on each side of a multiple of 64 (63|64, 127|128, 191|192) put records into
        // neighbouring 64-key blocks; -1 is no time.
        const int times[] = {10, 63, 64, 65, 127, 128, 191, 192, 500, -1};
        // Each of the 230 gets a level from 1 to 4. Two times in three the time comes from the
        // list, otherwise from 10 to 409.
        for (int i = 0; i < 230; ++i)
            add(1 + int(rng.bounded(4)),
                rng.bounded(3) ? times[rng.bounded(10)] : 10 + int(rng.bounded(400)));
        for (int i = 0; i < 40; ++i) { // better records move players between counters
            // UIDs 57 to 286 are the randomly made players. Re-uploading under the same name
            // updates a record only when the new one is better. The time comes from the first nine
            // entries of the list, so it is never -1.
            const int id = 57 + int(rng.bounded(230));
            const int level = 2 + int(rng.bounded(3)); // level 5 keeps its tie at ranks 46..57
            QCOMPARE(
                upload(QString("pl%1").arg(id, 4, 10, QChar('0')), id, level, times[rng.bounded(9)]).status,
                200);
        }

        struct Stored {
            QString name;
            int level, key;
            QString time;
        };
        QList<Stored> all;
        QSqlQuery q(db_.connection);
        // The order the board is checked against: level down, time_key up, then UID and name to
        // break ties.
        QVERIFY(q.exec("SELECT nickname, level, time_key, mintime, uid FROM players ORDER BY level DESC, "
                       "time_key, uid, nickname"));
        while (q.next())
            all.append({q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(),
                        q.value(3).toInt() < 0 ? QString("—") : q.value(3).toString()});
        // One row per added UID; the 40 re-uploads only change existing players.
        QCOMPARE(all.size(), uid);
        // Rank is 1 plus the number of players strictly ahead: a higher level, or the same level
        // with a smaller key. Each of the twelve level-5 players with no time has 45 ahead, so
        // each ranks 46.
        auto rankOf = [&](const Stored& s) {
            return 1 + int(std::count_if(all.cbegin(), all.cend(), [&](const Stored& o) {
                       return o.level > s.level || (o.level == s.level && o.key < s.key);
                   }));
        };

        // Level 0 stands for the whole board; levels 1 to 5 are the filtered boards.
        for (int level = 0; level <= 5; ++level) {
            QList<Stored> expected;
            for (const Stored& s : all) {
                if (!level || s.level == level) expected.append(s);
            }
            // Pages round up: 287 players give (287 + 49) / 50 = 6 pages.
            const int pages = int(expected.size() + 49) / 50;
            // Also asks for one page past the last, or page 2 of an empty board. That page must be
            // answered with no rows and no next link.
            for (int page = 1; page <= std::max(pages, 1) + 1; ++page) {
                QByteArray target = "/phb.php?page=" + QByteArray::number(page);
                if (level) target += "&level=" + QByteArray::number(level);
                const HttpReply reply = get(target);
                QCOMPARE(reply.status, 200);
                const QList<Row> rows = boardRows(reply.body);
                // Past the end, mid gives an empty slice, matching an empty page.
                const auto slice = expected.mid((page - 1) * 50, 50);
                QCOMPARE(rows.size(), slice.size());
                for (qsizetype i = 0; i < rows.size(); ++i) {
                    QCOMPARE(rows[i].name, slice[i].name);
                    QCOMPARE(rows[i].rank, rankOf(slice[i]));
                    QCOMPARE(rows[i].time, slice[i].time);
                    QCOMPARE(rows[i].title, title(slice[i].level));
                }
                // A next-page link appears on every page before the last, and on no other.
                QCOMPARE(reply.body.contains("下一页"), page < pages);
                // Every page, including the empty one past the end, states the total number of
                // players on its board.
                QVERIFY(reply.body.contains(QString("共 %1 名玩家").arg(expected.size())));
            }
        }
        // The tie across the first page boundary shows one rank on both pages.
        QCOMPARE(boardRows(get("/phb.php").body).last().rank, 46);
        // Row 50 of page 1 and row 1 of page 2 both hold level-5 players with no time, and both
        // show rank 46.
        QCOMPARE(boardRows(get("/phb.php?page=2").body).first().rank, 46);
    }

    // The times an upload may carry: -1 ("no time yet") and the believable ones up to the longest the
    // game's clock can count, which ranks ahead of "no time"; the board's own key for "no time" and
    // anything longer are refused by name.
    void timeBounds_data() {
        // Each row is sent beside a level-2 player with no time. rank is the tested player's
        // expected rank, or 0 when the upload must be refused.
        QTest::addColumn<QByteArray>("mintime");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown"); // on the board, or what the 400 page says
        QTest::addColumn<int>("rank");      // beside a player with no time at the same level
        // Two players with no time at the same level tie at rank 1.
        QTest::newRow("no time yet") << QByteArray("-1") << 200 << "—" << 1;
        QTest::newRow("fastest believable") << QByteArray("10") << 200 << "10" << 1;
        // 2147483646, one below the largest 32-bit int, is still a time and ranks ahead of the
        // player with no time.
        QTest::newRow("longest the clock counts") << QByteArray("2147483646") << 200 << "2147483646" << 1;
        // 2147483647 is the time_key stored for no time (see the migration test's insert), so
        // accepting it as a time would make it look like no time.
        QTest::newRow("the no-time key")
            << QByteArray("2147483647") << 400 << "<b>mintime</b>：用时超出范围" << 0;
        QTest::newRow("past 32 bits")
            << QByteArray("2147483648") << 400 << "<b>mintime</b>：用时超出范围" << 0;
        QTest::newRow("twenty digits")
            << QByteArray("99999999999999999999") << 400 << "<b>mintime</b>：用时超出范围" << 0;
        QTest::newRow("below the fastest") << QByteArray("9") << 400 << "<b>mintime</b>：用时不可信" << 0;
        // Fits in an int but is below -1. Only the field name is checked in the error text.
        QTest::newRow("most negative") << QByteArray("-2147483648") << 400 << "<b>mintime</b>" << 0;
    }
    // Uploads one player with no time, then the tested one at the same level. A refusal must leave
    // the first player alone in the store; an acceptance must rank both as the row expects.
    void timeBounds() {
        QFETCH(QByteArray, mintime);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(int, rank);
        QCOMPARE(upload("slowpoke", 1, 2, -1).status, 200);
        bool isInt = false;
        const int time = mintime.toInt(&isInt);
        QByteArray target = uploadTarget("tested", 2, 2, isInt ? time : 100); // check values to match
        // Values that do not fit an int are sent with check values made for 100, and only the
        // mintime text is swapped. The swap relies on "mintime=100&" appearing in the target;
        // otherwise the request goes out with 100.
        if (!isInt) target.replace("mintime=100&", "mintime=" + mintime + '&');
        const HttpReply reply = get(target);
        QCOMPARE(reply.status, status);
        if (status != 200) {
            QVERIFY2(reply.body.contains(shown), qPrintable(reply.body.left(600)));
            // The refused upload stored nothing: only the player with no time is there.
            QCOMPARE(db_.playerCount(), 1);
            return;
        }
        QCOMPARE(rankIn(reply.body), rank);
        const QList<Row> rows = boardRows(get("/phb.php?level=2").body);
        QCOMPARE(rows.size(), 2);
        // The two may tie at rank 1 in either order, so the tested row is picked by name.
        const Row& tested = rows[0].name == "tested" ? rows[0] : rows[1];
        QCOMPARE(tested.time, shown);
        QCOMPARE(tested.rank, rank);
        // The player with no time ranks 1 when the tested player has no time either, and 2 behind
        // any time.
        QCOMPARE((rows[0].name == "tested" ? rows[1] : rows[0]).rank, shown == "—" ? 1 : 2);
    }

    void badInputsWriteNothing_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        // Data functions run after initTestCase, so the shared server is up. The base line is
        // checked once for 200, and the record it made is removed.
        const QByteArray good = uploadTarget("goodname", 5, 2, 100);
        QCOMPARE(httpGet(server_.port(), good).status, 200); // the base line is valid
        db_.clear();
        // The seven fields of an upload; each one below is dropped once and repeated once.
        const char* fields[] = {"nam", "UID", "level", "mintime", "abc1", "abc2", "abc3"};
        for (const char* f : fields) {
            QByteArray without;
            // Splits the query after '?' on '&', leaves out the piece that starts with the field's
            // "name=", and joins the rest again.
            for (const QByteArray& piece : good.mid(good.indexOf('?') + 1).split('&')) {
                if (!piece.startsWith(QByteArray(f) + '=')) without += (without.isEmpty() ? "" : "&") + piece;
            }
            QTest::addRow("%s missing", f)
                << "/revdata.php?" + without << 400 << QString("<b>%1</b>：缺少参数").arg(f);
            QTest::addRow("%s repeated", f)
                << good + "&" + f + "=1" << 400 << QString("<b>%1</b>：参数重复").arg(f);
        }
        // Replaces one field's value in the base line. at points just past "field=", and the value
        // ends at the next '&' or at the end. For example, "UID=5&" becomes "UID=5x&".
        auto with = [&](const char* field, const QByteArray& value) {
            QByteArray t = good;
            const qsizetype at = t.indexOf(QByteArray(field) + '=') + qstrlen(field) + 1;
            return t.replace(at, t.indexOf('&', at) < 0 ? t.size() - at : t.indexOf('&', at) - at, value);
        };
        QTest::newRow("UID not a number") << with("UID", "5x") << 400 << "<b>UID</b>：不是十进制整数";
        QTest::newRow("UID empty") << with("UID", "") << 400 << "<b>UID</b>";
        QTest::newRow("level with plus") << with("level", "+2") << 400 << "<b>level</b>";
        QTest::newRow("level beyond int") << with("level", "99999999999") << 400 << "<b>level</b>";
        QTest::newRow("UID 10000") << with("UID", "10000") << 400 << "<b>UID</b>：超出范围";
        QTest::newRow("UID -1") << with("UID", "-1") << 400 << "<b>UID</b>：超出范围";
        QTest::newRow("level 0") << uploadTarget("goodname", 5, 0, 100) << 400 << "<b>level</b>：超出范围";
        QTest::newRow("level 6") << uploadTarget("goodname", 5, 6, 100) << 400 << "<b>level</b>：超出范围";
        QTest::newRow("mintime 9") << uploadTarget("goodname", 5, 2, 9) << 400 << "<b>mintime</b>";
        QTest::newRow("mintime -2") << uploadTarget("goodname", 5, 2, -2) << 400 << "<b>mintime</b>";
        QTest::newRow("abc3 10000") << with("abc3", "10000") << 400 << "<b>abc3</b>：超出范围";
        QTest::newRow("wrong abc1") << with("abc1", "12345") << 400 << "<b>abc1</b>：校验值不符";
        QTest::newRow("wrong abc2") << with("abc2", "12345") << 400 << "<b>abc2</b>：校验值不符";
        // Only the level changes, so abc1 still matches level 2 and the check value is what gets
        // refused.
        QTest::newRow("abc1 of another level") << with("level", "3") << 400 << "<b>abc1</b>：校验值不符";
        // The limit is 5 to 16 bytes: "数独" is 4 bytes in GBK, and 17 ASCII letters are 17.
        QTest::newRow("name of 4 bytes")
            << uploadTarget(gbk("数独"), 5, 2, 100) << 400 << "<b>nam</b>：昵称长度在5到16之间!";
        QTest::newRow("name of 17 bytes")
            << uploadTarget("abcdefghijklmnopq", 5, 2, 100) << 400 << "<b>nam</b>：昵称长度在5到16之间!";
        QTest::newRow("name not GBK")
            << uploadTarget("\xff\xff\xff\xff\xff", 5, 2, 100) << 400 << "<b>nam</b>：昵称包含无法显示的字符!";
        // Six valid GBK bytes followed by one byte that starts a character whose second byte never
        // comes.
        QTest::newRow("name cut in a character")
            << uploadTarget(gbk("数独玩") + "\xca", 5, 2, 100) << 400 << "<b>nam</b>";
        QTest::newRow("name with newline")
            << uploadTarget("ab\ncde", 5, 2, 100) << 400 << "<b>nam</b>：昵称不能包含制表符、换行等控制字符!";
        // The explicit length keeps the NUL inside the name instead of ending the string at it.
        QTest::newRow("name with NUL")
            << uploadTarget(QByteArray("abc\0de", 6), 5, 2, 100) << 400 << "<b>nam</b>：昵称不能包含制表符、换行等控制字符!";
        // 25 bytes, over the 16-byte limit, so this name is refused on length.
        QTest::newRow("SQL in a long name")
            << uploadTarget("'; DROP TABLE players; --", 5, 2, 100) << 400 << "<b>nam</b>";
        // The unknown field's name comes back percent-decoded and HTML-escaped in the error.
        QTest::newRow("unknown field, escaped")
            << good + "&%3Cscript%3E=1" << 400 << "<b>&lt;script&gt;</b>：未知参数";
        // A 100 kB target is refused with 414 before any field is looked at.
        QTest::newRow("100 kB query") << good + "&x=" + QByteArray(100 * 1024, 'a') << 414 << "414";
        QTest::newRow("unknown path") << QByteArray("/admin.php") << 404 << "404";
        // A path below the upload's own is an unknown page, not an upload.
        QTest::newRow("path below the upload")
            << "/revdata.php/x?" + good.mid(good.indexOf('?') + 1) << 404 << "404";
        QTest::newRow("bad page") << QByteArray("/phb.php?page=0") << 400 << "<b>page</b>";
        QTest::newRow("page not a number") << QByteArray("/phb.php?page=x") << 400 << "排行榜参数有误";
        QTest::newRow("bad level filter") << QByteArray("/phb.php?level=9") << 400 << "<b>level</b>";
        QTest::newRow("level repeated")
            << QByteArray("/phb.php?level=1&level=2") << 400 << "<b>level</b>：参数重复";
    }
    // Each bad request gets its status and a message naming the problem, stores no player, and
    // leaves the server answering health checks.
    void badInputsWriteNothing() {
        QFETCH(QByteArray, target);
        QFETCH(int, status);
        QFETCH(QString, says);
        const HttpReply reply = get(target);
        QCOMPARE(reply.status, status);
        QVERIFY2(reply.body.contains(says), qPrintable(reply.body.left(600)));
        // A leaderboard's error is not an upload's.
        if (target.startsWith("/phb.php")) QVERIFY(!reply.body.contains("成绩没有保存"));
        QCOMPARE(db_.playerCount(), 0);
        QCOMPARE(get("/healthz").status, 200); // and the server still answers
    }

    // Requests as clients send them, straight on a socket: every answer comes at once, in order, with
    // the browser rules of every page; a HEAD answer names its length and has no body; the connection
    // closes right after the answer when the client asked for that (and not before the 60-s idle
    // time-out otherwise).
    void speaksHttpAsClientsExpect_data() {
        // Each row is raw request bytes, the statuses of the answers in order, 'H' or '-' per
        // answer for HEAD or not, and whether the server must close afterwards.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QByteArray>("heads"); // 'H' where the answer is a HEAD's
        QTest::addColumn<bool>("closes");
        // Ends a request line and adds the Host header, without the blank line; each row ends its
        // own headers.
        const QByteArray host = " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        QTest::newRow("Connection: close") << "GET /healthz" + host + "Connection: close\r\n\r\n"
                                           << QList<int>{200} << QByteArray("-") << true;
        // An HTTP/1.0 request without keep-alive must be answered and then closed.
        QTest::newRow("HTTP/1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << QList<int>{200}
                                  << QByteArray("-") << true;
        QTest::newRow("HEAD of the leaderboard, then close")
            << "HEAD /phb.php" + host + "Connection: close\r\n\r\n"
            << QList<int>{200} << QByteArray("H") << true;
        // Three requests on one connection. A HEAD on an unknown path is answered 404 with no
        // body, and the connection stays open.
        QTest::newRow("HEAD and GET on one connection")
            << "HEAD /" + host + "\r\nGET /phb.php?level=2" + host + "\r\nHEAD /nowhere" + host + "\r\n"
            << QList<int>{200, 200, 404} << QByteArray("H-H") << false;
        // A GET carrying a 5-byte body: the server must skip "hello" to find the next request.
        QTest::newRow("pipelined after a body")
            << "GET /healthz" + host + "Content-Length: 5\r\n\r\nhelloGET /phb.php" + host + "\r\n"
            << QList<int>{200, 200} << QByteArray("--") << false;
        // The POST is refused with 405, its 3-byte body is skipped, and the GET that follows asks
        // for the close.
        QTest::newRow("a method not served")
            << "POST /revdata.php" + host + "Content-Length: 3\r\n\r\nabcGET /" + host +
                   "Connection: close\r\n\r\n"
            << QList<int>{405, 200} << QByteArray("--") << true;
    }
    void speaksHttpAsClientsExpect() {
        QFETCH(QByteArray, request);
        QFETCH(QList<int>, statuses);
        QFETCH(QByteArray, heads);
        QFETCH(bool, closes);
        // A server of its own with 60-s idle and request time-outs, so a close within the test's
        // 10 s can only come from the request.
        ServerProcess patient;
        QString error;
        QVERIFY2(patient.start(db_.location, {"--idle-timeout", "60", "--request-timeout", "60"}, &error),
                 qPrintable(error));
        const auto socket = connectFrom("127.0.0.1", patient.port());
        QVERIFY(socket);
        socket->write(request);
        QByteArray data;
        QList<int> got;
        // Answers are cut apart by their lengths: a HEAD answer's length is not followed by a body.
        const auto parse = [&] {
            data += socket->readAll();
            while (got.size() < heads.size()) {
                const qsizetype end = data.indexOf("\r\n\r\n");
                if (end < 0) return false;
                const QByteArray head = data.left(end);
                static const QRegularExpression length(R"((?i)\r\ncontent-length:\s*(\d+))");
                const qsizetype size = heads[got.size()] == 'H'
                                           ? 0
                                           : length.match(QString::fromLatin1(head)).captured(1).toLongLong();
                if (data.size() < end + 4 + size) return false;
                got << head.mid(9, 3).toInt();
                for (const char* rule : {"Content-Security-Policy: default-src 'none';",
                                         "X-Content-Type-Options: nosniff", "X-Frame-Options: DENY"})
                    if (!head.contains(rule)) qWarning("an answer without %s", rule), got.last() = -1;
                if (heads[got.size() - 1] == 'H' &&
                    length.match(QString::fromLatin1(head)).captured(1).toInt() <= 0)
                    got.last() = -2; // a HEAD answer names the length of what GET would send
                data.remove(0, end + 4 + size);
            }
            return true;
        };
        // qWaitFor keeps calling parse while processing events, so more bytes arrive between
        // calls.
        QVERIFY(QTest::qWaitFor(parse, 10000));
        QCOMPARE(got, statuses);
        if (closes) {
            QVERIFY(
                QTest::qWaitFor([&] { return socket->state() == QAbstractSocket::UnconnectedState; }, 10000));
            // After the close nothing may remain: a HEAD answer followed by a body would show up
            // here as leftover bytes.
            QCOMPARE(data + socket->readAll(),
                     QByteArray()); // nothing after the last answer, not even a body
        } else {
            // The connection still serves a further request, and no bytes came beyond the parsed
            // answers.
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
            socket->write("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            QCOMPARE(readReply(*socket).status, 200);
            QCOMPARE(data, QByteArray());
        }
    }

    // A GET carrying a 100000-byte body is refused with 413.
    void oversizedBodyRefused() {
        const HttpReply reply =
            httpGet(server_.port(), "/phb.php", "Content-Length: 100000\r\n\r\n" + QByteArray(100000, 'x'));
        QCOMPARE(reply.status, 413);
    }

    // All four names share UID 9 but differ, so they are four players. Each must come back
    // escaped: & as &amp;, " as &quot;, ' as &#39;, and < > as &lt; &gt;.
    void hostileNamesAreStoredAndEscaped() {
        // Each within the 16 bytes a name may have, so that each is stored and shown.
        const QByteArray names[] = {"<script>alert(1)", "';DROP--", "a&amp\"'<"};
        for (const QByteArray& name : names)
            QCOMPARE(get(uploadTarget(name, 9, 2, 100)).status, 200);
        QCOMPARE(get(uploadTarget("<b>x</b>", 9, 2, 100)).status, 200);
        const HttpReply board = get("/phb.php");
        QVERIFY(!board.body.contains("<b>x</b>"));
        QVERIFY(board.body.contains("&lt;b&gt;x&lt;/b&gt;"));
        QVERIFY(board.body.contains("&#39;;DROP--"));
        // "a&amp\"'<" is escaped character by character, so its literal "&amp" becomes "&amp;amp".
        QVERIFY(board.body.contains("a&amp;amp&quot;&#39;&lt;"));
        QVERIFY(!board.body.contains("<script"));
        QVERIFY(board.body.contains("&lt;script&gt;alert(1)"));
        QCOMPARE(db_.playerCount(), 4);
        // Re-sending an equal record returns an answer page that also shows the name escaped.
        const HttpReply answer = get(uploadTarget("<b>x</b>", 9, 2, 100));
        QVERIFY(answer.body.contains("&lt;b&gt;x&lt;/b&gt;"));
    }

    // A server of its own with a 60-s board cache. A board read right after each upload already
    // shows that upload's new time, 500 and then 400.
    void cachedBoardShowsOwnUploadAtOnce() {
        ServerProcess cached;
        QString error;
        QVERIFY2(cached.start(db_.location, {"--board-cache-ms", "60000"}, &error), qPrintable(error));
        QCOMPARE(httpGet(cached.port(), uploadTarget("cacheme", 1, 1, 500)).status, 200);
        QCOMPARE(boardRows(httpGet(cached.port(), "/phb.php").body).value(0).time, QString("500"));
        QCOMPARE(httpGet(cached.port(), uploadTarget("cacheme", 1, 1, 400)).status, 200);
        QCOMPARE(boardRows(httpGet(cached.port(), "/phb.php").body).value(0).time, QString("400"));
    }

    // Pages read counters that another instance on the same database has just changed: the change
    // shows on the next page, however the pages of this instance were read before.
    void anotherInstancesUploadShowsAtOnce() {
        ServerProcess other;
        QString error;
        QVERIFY2(other.start(db_.location, {"--rate-limit", "0"}, &error), qPrintable(error));
        for (int i = 0; i < 60; ++i)
            QCOMPARE(upload(QString("early%1").arg(i), i, 3, 200 + i).status, 200);
        QCOMPARE(boardRows(get("/phb.php?page=2").body).value(0).rank, 51);
        QCOMPARE(httpGet(other.port(), uploadTarget("overtaker", 77, 3, 100)).status, 200);
        const QList<Row> page2 = boardRows(get("/phb.php?page=2").body);
        QCOMPARE(page2.size(), 11);
        QCOMPARE(page2.value(0).name, QString("early49"));
        QCOMPARE(page2.value(0).rank, 51);
        QCOMPARE(boardRows(get("/phb.php").body).value(0).name, QString("overtaker"));
        QVERIFY(get("/phb.php").body.contains("共 61 名玩家"));
    }

    // A page reads one state of the database and lets it go when it is answered: a checkpoint
    // that must wait for every reader goes through right after.
    void pageHoldsNoReadAfterItsAnswer() {
        // SQLite only. After 60 uploads, three pages (a second page, a level filter and a page
        // past the end) are each answered, and then a TRUNCATE checkpoint must not be blocked by
        // any reader.
        if (!db_.location.startsWith("sqlite:")) QSKIP("a WAL checkpoint is SQLite's");
        for (int i = 0; i < 60; ++i)
            QCOMPARE(upload(QString("player%1").arg(i), i, 1 + i % 5, 100 + i).status, 200);
        for (const QByteArray target : {"/phb.php?page=2", "/phb.php?level=3", "/phb.php?page=99"})
            QCOMPARE(get(target).status, 200);
        QSqlQuery checkpoint(db_.connection);
        // The checkpoint answers one row, and its first column says whether it was blocked.
        QVERIFY(checkpoint.exec("PRAGMA wal_checkpoint(TRUNCATE)") && checkpoint.next());
        QCOMPARE(checkpoint.value(0).toInt(), 0); // 1: a reader still held the log
    }

    // A server of its own allowing 5. Five board pages use up that allowance, so the upload that
    // follows is refused with 429 and a Retry-After header, and stores nothing.
    void rateLimitAnswers429AndWritesNothing() {
        ServerProcess limited;
        QString error;
        QVERIFY2(limited.start(db_.location, {"--rate-limit", "5"}, &error), qPrintable(error));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(httpGet(limited.port(), "/phb.php").status, 200);
        const HttpReply refused = httpGet(limited.port(), uploadTarget("tooeager", 3, 1, 50));
        QCOMPARE(refused.status, 429);
        QVERIFY(refused.headers.contains("Retry-After"));
        QCOMPARE(db_.playerCount(), 0);
    }

    // The server dies by SIGKILL with uploads in flight; every upload answered 200 must survive.
    void killedMidStreamKeepsAnsweredUploads() {
        ServerProcess victim;
        QString error;
        QVERIFY2(victim.start(db_.location, {"--rate-limit", "0"}, &error), qPrintable(error));
        QNetworkAccessManager net;
        QSet<int> acknowledged;
        int sent = 0, finished = 0;
        // Up to 2000 uploads, 8 at a time. The server is killed after 150 to 249 acknowledgements,
        // a number drawn afresh each run.
        const int maxUploads = 2000, killAfter = 150 + QRandomGenerator::global()->bounded(100), inFlight = 8;
        bool killed = false;
        // Each call sends one upload with a new UID and time 60 + UID. Each finished reply sends
        // the next, keeping 8 in flight until the kill.
        std::function<void()> sendOne = [&] {
            if (killed || sent >= maxUploads) return;
            const int uid = sent++;
            QNetworkRequest request(
                QUrl("http://127.0.0.1:" + QString::number(victim.port()) +
                     QString::fromLatin1(uploadTarget("fault" + QByteArray::number(uid), uid, 2, 60 + uid))));
            QNetworkReply* reply = net.get(request);
            // uid is captured by value because it is local to this call of sendOne.
            connect(reply, &QNetworkReply::finished, this, [&, reply, uid] {
                ++finished;
                if (reply->error() == QNetworkReply::NoError &&
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200)
                    acknowledged.insert(uid);
                reply->deleteLater();
                // The kill happens once. Replies that fail after it still count as finished, but
                // not as acknowledged.
                if (!killed && acknowledged.size() >= killAfter) {
                    killed = true;
                    victim.killHard();
                }
                sendOne();
            });
        };
        for (int i = 0; i < inFlight; ++i)
            sendOne();
        // Waits until the server is killed and every sent upload has ended, answered or failed.
        QVERIFY(QTest::qWaitFor([&] { return killed && finished == sent; }, 30000));
        QVERIFY(acknowledged.size() >= killAfter);

        // A new server on the same store; its pages show whether the counters came through.
        ServerProcess revived;
        QVERIFY2(revived.start(db_.location, {"--rate-limit", "0"}, &error), qPrintable(error));
        const std::optional<QSet<int>> stored = db_.storedUids();
        QVERIFY(stored);
        for (int uid : acknowledged)
            QVERIFY2(stored->contains(uid),
                     qPrintable(QString("upload %1 was answered 200 but is gone").arg(uid)));
        // The counters behind the ranks came through intact too.
        QCOMPARE(rankIn(httpGet(revived.port(), uploadTarget("fault0", 0, 2, 60)).body), 1);
        // Page 1 holds 50 rows, or all players when fewer are stored.
        QCOMPARE(boardRows(httpGet(revived.port(), "/phb.php?page=1").body).size(),
                 std::min<qsizetype>(50, stored->size()));
        QVERIFY(
            httpGet(revived.port(), "/phb.php").body.contains(QString("共 %1 名玩家").arg(stored->size())));
    }

    // The database stops answering for 8 s while uploads, pages and health checks keep coming
    // (PostgreSQL: every process of its cluster stopped; SQLite: another process holds the write
    // lock). Every request is answered within 5 s, an upload answered with an error is not stored
    // while every one answered 200 is, /healthz says whether the database answers, and the server
    // serves again by itself once the database does.
    void stalledDatabase() {
        // On PostgreSQL the test stops the cluster's processes, so it skips when the postmaster
        // cannot be found or cannot be signalled. kill with signal 0 only tests that permission.
        const bool pg = !db_.location.startsWith("sqlite:");
        QList<pid_t> cluster;
        if (pg) {
            cluster = clusterProcesses();
            if (cluster.isEmpty() || ::kill(cluster.first(), 0) != 0)
                QSKIP("the PostgreSQL cluster's processes cannot be signalled from here");
        }
        ServerProcess server;
        QString error;
        // Requests pile up while the database is away: no cap on one client's connections here.
        QVERIFY2(
            server.start(db_.location,
                         {"--rate-limit", "0", "--board-cache-ms", "0", "--max-connections-per-address", "0"},
                         &error),
            qPrintable(error));
        // 260 requests. Three in four are uploads with UIDs from 5000 + i. Of the rest, those with
        // i % 8 == 3 are health checks and those with i % 8 == 7 ask for page 1.
        QList<Shot> shots;
        for (int i = 0; i < 260; ++i) {
            if (i % 4 == 3)
                shots.append({i % 8 == 3 ? QByteArray("/healthz") : QByteArray("/phb.php?page=1"), -1});
            else
                shots.append({uploadTarget("stall" + QByteArray::number(i), 5000 + i, 2, 100 + i), 5000 + i});
        }
        // The stall starts at shot 20 and ends at shot 20 + 8000 / 50 = 180: 160 shots 50 ms apart
        // make 8 s.
        constexpr int kGapMs = 50, kStallFrom = 20, kStallTo = 20 + 8000 / kGapMs;
        bool stalled = false;
        // Ends the stall once: PostgreSQL's processes get SIGCONT, and on SQLite the held
        // transaction is rolled back to release the write lock.
        const auto wake = [&] {
            if (!stalled) return;
            stalled = false;
            if (pg) {
                for (pid_t pid : cluster)
                    ::kill(pid, SIGCONT);
            } else {
                QSqlQuery(db_.connection).exec("ROLLBACK");
            }
        };
        // Ends the stall even when a failed check leaves the test early, so the store is not left
        // stopped for later tests.
        const auto wakeOnExit = qScopeGuard(wake);
        QList<int> healthDuringStall;
        fire(server.port(), shots, kGapMs, [&](int i) {
            if (i == kStallFrom) {
                stalled = true;
                if (pg) {
                    // The list is read again at the moment of the stall, so that connections
                    // opened since, the server's among them, are stopped too.
                    cluster = clusterProcesses(); // the server's own connection among them
                    for (pid_t pid : cluster)
                        ::kill(pid, SIGSTOP);
                } else {
                    // BEGIN IMMEDIATE takes SQLite's write lock on the fixture's connection and
                    // holds it until the ROLLBACK in wake.
                    QVERIFY(QSqlQuery(db_.connection).exec("BEGIN IMMEDIATE"));
                }
            }
            // The stall ends just before shot 180 is sent.
            if (i == kStallTo) wake();
        });
        // A no-op here, since the tick at shot 180 has already ended the stall.
        wake();
        // The server finds the database again by itself.
        QVERIFY(QTest::qWaitFor([&] { return get("/healthz").status == 200; }, 15000));
        // The stall's own server takes an upload again. UID 4999 lies outside the shots' UIDs.
        QCOMPARE(httpGet(server.port(), uploadTarget("afterwards", 4999, 2, 99)).status, 200);

        const std::optional<QSet<int>> stored = db_.storedUids();
        QVERIFY(stored);
        int refused = 0, storedAfterStall = 0;
        for (qsizetype i = 0; i < shots.size(); ++i) {
            const Shot& shot = shots[i];
            const QString what = QString("request %1 (%2): %3 after %4 ms")
                                     .arg(i)
                                     .arg(QString::fromLatin1(shot.target.left(40)))
                                     .arg(shot.status)
                                     .arg(shot.ms);
            // Only 200 or 503 are accepted; 0, a close without any answer, fails like any other
            // status.
            QVERIFY2(shot.status == 200 || shot.status == 503, qPrintable(what));
            // Every answer came within 5 s, even while the store was stopped for 8.
            QVERIFY2(shot.ms < 5000, qPrintable(what));
            if (shot.status == 503) {
                ++refused;
                // No 503 before the stall began.
                QVERIFY2(i >= kStallFrom, qPrintable(what));
            }
            if (shot.uid < 0) continue;
            // An upload is stored exactly when it was answered 200, during the stall and outside
            // it.
            QVERIFY2(stored->contains(shot.uid) == (shot.status == 200),
                     qPrintable(what + " stored: " + (stored->contains(shot.uid) ? "yes" : "no")));
            // Counts uploads answered 200 after the stall ended.
            storedAfterStall += shot.status == 200 && i > kStallTo;
        }
        QVERIFY(refused > 0);
        QVERIFY(storedAfterStall > 0); // it served again within the run
        // From shot 100 on, the first health check is shot 107 (107 % 8 == 3), well inside the
        // stall, so it must report 503.
        if (pg) { // SQLite's readers go on under another's write lock: its database still answers
            const auto during = std::find_if(shots.cbegin() + kStallFrom + 80, shots.cend(),
                                             [](const Shot& s) { return s.target == "/healthz"; });
            QVERIFY(during != shots.cend());
            QCOMPARE(during->status, 503);
        }
    }

    // Three instances start at the same moment on a database that does not exist yet: each comes
    // up, the schema is made once, and uploads through all three rank on one board.
    void instancesStartTogetherOnANewDatabase() {
        // Each instance is started straight away on a database that does not exist yet, with port
        // 0 and the binary named by SORVIKA_SERVER_BIN.
        const QString location = freshDatabase();
        std::vector<std::unique_ptr<QProcess>> instances;
        for (int i = 0; i < 3; ++i) {
            instances.push_back(std::make_unique<QProcess>());
            instances.back()->start(qEnvironmentVariable("SORVIKA_SERVER_BIN"),
                                    {"--listen", "127.0.0.1:0", "--db", location, "--rate-limit", "0"});
        }
        QList<quint16> ports;
        // The line an instance prints once it listens. It carries the port the system chose.
        static const QRegularExpression listening(R"(listening on http://127\.0\.0\.1:(\d+)/)");
        for (auto& instance : instances) {
            QByteArray output;
            // Waits until the line appears or the process has exited. If it exited, the failure
            // shows its stdout and stderr.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    output += instance->readAllStandardOutput();
                    return listening.match(QString::fromUtf8(output)).hasMatch() ||
                           instance->state() == QProcess::NotRunning;
                },
                30000));
            const auto m = listening.match(QString::fromUtf8(output));
            QVERIFY2(m.hasMatch(), (output + instance->readAllStandardError()).constData());
            ports << quint16(m.captured(1).toUInt());
        }
        // One upload through each instance, with times 100, 101 and 102, so the shared board ranks
        // them 1, 2 and 3.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                httpGet(ports[i], uploadTarget("together" + QByteArray::number(i), i, 2, 100 + i)).status,
                200);
        const QList<Row> rows = boardRows(httpGet(ports[0], "/phb.php").body);
        QCOMPARE(rows.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rows[i].rank, i + 1);
        {
            const QSqlDatabase db = openDb(location, "together");
            // schema_info must hold exactly kVersion rows with kVersion distinct versions, so no
            // version was applied twice.
            QCOMPARE(number(db, "SELECT COUNT(*) FROM schema_info"), qint64(server::schema::kVersion));
            QCOMPARE(number(db, "SELECT COUNT(DISTINCT version) FROM schema_info"),
                     qint64(server::schema::kVersion));
            QCOMPARE(counterMismatches(db), 0);
        }
        // Removed only after the block has ended the handle, since QSqlDatabase warns about a
        // connection still in use.
        QSqlDatabase::removeDatabase("together");
        for (auto& instance : instances) {
            // terminate sends SIGTERM, and each instance must be gone within 10 s.
            instance->terminate();
            QVERIFY(instance->waitForFinished(10000));
        }
    }

    // A database made by an older version of the server, holding players (among them ties, "no
    // time" and every level), is brought up to date when the server starts: the board, the ranks
    // and the counters behind them are as if it had always been this version.
    void migratesAnOlderSchemaWithRows_data() {
        // One row per version older than kVersion, so none when kVersion is 1.
        QTest::addColumn<int>("version");
        for (int version = 1; version < server::schema::kVersion; ++version)
            QTest::addRow("version %d", version) << version;
    }
    void migratesAnOlderSchemaWithRows() {
        QFETCH(int, version);
        const QString location = freshDatabase();
        const bool pg = !location.startsWith("sqlite:");
        struct P {
            const char* name;
            int level, time, rank;
        };
        const P players[] = {{"oldfourth", 4, 50, 4}, {"oldfirst", 5, 100, 1}, {"oldfifth", 4, -1, 5},
                             {"oldalso1", 5, 100, 1}, {"oldthird", 5, 200, 3}, {"oldsixth", 3, 70, 6},
                             {"oldseven", 1, 64, 7}};
        {
            QSqlDatabase old = openDb(location, "old");
            QString error;
            // The schema is built through migrate up to the row's version, the way an older server
            // would have left it.
            QVERIFY2(server::schema::migrate(old, pg, &error, version), qPrintable(error));
            QSqlQuery insert(old);
            // Players are written directly, all with UID 1 and different names, so each one is a
            // separate player.
            QVERIFY(insert.prepare("INSERT INTO players(uid, nickname, level, mintime, time_key, updated_at)"
                                   " VALUES (?, ?, ?, ?, ?, 0)"));
            for (const P& p : players) {
                insert.addBindValue(1);
                insert.addBindValue(QString::fromLatin1(p.name));
                insert.addBindValue(p.level);
                insert.addBindValue(p.time);
                // time_key is the time, or 2147483647 for no time, so no time sorts last within
                // its level.
                insert.addBindValue(p.time < 0 ? 2147483647 : p.time);
                QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
            }
            // A better record after the fact moves a player between counters at the old version.
            QVERIFY(QSqlQuery(old).exec("UPDATE players SET level = 4, mintime = 40, time_key = 40"
                                        " WHERE nickname = 'oldseven'"));
        }
        // Called after the block has ended the "old" handle, before the server opens the database.
        QSqlDatabase::removeDatabase("old");

        ServerProcess server;
        QString error;
        QVERIFY2(server.start(location, {"--rate-limit", "0", "--board-cache-ms", "0"}, &error),
                 qPrintable(error));
        const QList<Row> rows = boardRows(httpGet(server.port(), "/phb.php").body);
        // Level 5: oldalso1 and oldfirst tie at 100 and are ordered by name, then oldthird at 200.
        // Level 4: oldseven at 40, oldfourth at 50, oldfifth with no time. Then oldsixth at level
        // 3.
        const QStringList order = {"oldalso1",  "oldfirst", "oldthird", "oldseven",
                                   "oldfourth", "oldfifth", "oldsixth"};
        const QList<int> ranks = {1, 1, 3, 4, 5, 6, 7};
        QCOMPARE(rows.size(), order.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QCOMPARE(rows[i].name, order[i]);
            QCOMPARE(rows[i].rank, ranks[i]);
        }
        // oldfifth improves to 45 at level 4. Ahead of it are three players at level 5 and
        // oldseven at 40, so it ranks 5.
        QCOMPARE(rankIn(httpGet(server.port(), uploadTarget("oldfifth", 1, 4, 45)).body), 5);
        // A newcomer at level 5 with time 150 has only the two tied at 100 ahead of it, so it
        // ranks 3.
        QCOMPARE(rankIn(httpGet(server.port(), uploadTarget("newcomer", 2, 5, 150)).body), 3);
        {
            const QSqlDatabase db = openDb(location, "migrated");
            QCOMPARE(number(db, "SELECT MAX(version) FROM schema_info"), qint64(server::schema::kVersion));
            // The seven migrated players plus the newcomer.
            QCOMPARE(number(db, "SELECT COUNT(*) FROM players"), qint64(std::size(players) + 1));
            QCOMPARE(counterMismatches(db), 0);
        }
        QSqlDatabase::removeDatabase("migrated");
    }

    // SIGTERM with a kept-alive connection, half a request and an answered upload: the server
    // stops at once with a last line, and what it answered is there for the next one.
    void stopsCleanlyOnSigterm() {
        ServerProcess server;
        QString error;
        QVERIFY2(server.start(db_.location, {"--rate-limit", "0"}, &error), qPrintable(error));
        // A kept-alive connection that has already been answered once.
        const auto idle = connectFrom("127.0.0.1", server.port());
        QVERIFY(idle);
        idle->write("GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QCOMPARE(readReply(*idle).status, 200);
        // Half a request: a request line and Host header with no blank line after them.
        const auto half = connectFrom("127.0.0.1", server.port());
        QVERIFY(half);
        half->write("GET /phb.php HTTP/1.1\r\nHost: 127.0.0.1\r\n");
        // An upload answered 200 before the stop must still be stored afterwards.
        QCOMPARE(httpGet(server.port(), uploadTarget("lastword", 77, 3, 300)).status, 200);
        // QProcess::terminate sends SIGTERM on Unix.
        server.process().terminate();
        QVERIFY(server.process().waitForFinished(10000));
        // Exit code 0 with a normal exit, not an end by signal.
        QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(server.process().exitCode(), 0);
        // The server's last output line must be its "stopped" line.
        QVERIFY(server.waitForOutput("stopped").endsWith("sorvika-server: stopped\n"));
        // The kept-alive connection is closed by the server as it stops.
        QVERIFY(QTest::qWaitFor([&] { return idle->state() == QAbstractSocket::UnconnectedState; }, 10000));
        // value_or gives an empty set when the query fails, so a failed read also fails this
        // check.
        QVERIFY(db_.storedUids().value_or(QSet<int>()).contains(77));
    }

    // Stops the shared server after the last test.
    void cleanupTestCase() { server_.stop(); }
};

// A QCoreApplication without a GUI is enough for the sockets, timers and processes the tests use.
QTEST_GUILESS_MAIN(TestServerE2E)
#include "tst_server_e2e.moc"
