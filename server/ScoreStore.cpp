#include "server/ScoreStore.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <iterator>
#include <limits>
#include <span>

#include <sqlite3.h>

namespace server {
namespace {

constexpr int kSchemaVersion = 4;
// Waits inside the database, below a request's deadline (StoreThread::kDeadlineMs).
constexpr int kStatementMs = 2000;
constexpr int kLockWaitMs = 1000;
constexpr int kIdleInTransactionMs = 10'000;
// The longest round trip after which the database's own clock still bounds a commit closely
// enough (see submit()).
constexpr qint64 kDeadlineSlackMs = 200;
constexpr qint64 kBlockKeys = 64; // time keys per rank_blocks row

// "No time yet" (-1) must sort after every real time at the same level; uploads never carry the key
// itself as a time.
int timeKey(int minTime) {
    return minTime < 0 ? kNoTimeKey : minTime;
}
int minTimeOf(int key) {
    return key == kNoTimeKey ? -1 : key;
}

// rank_buckets and level_totals count the players at each (level, time) and each level, kept
// exact by triggers inside the statement that changes players; a rank is then a sum over a few
// rows instead of a count over the whole board.
const char* const kSqliteV1[] = {
    "CREATE TABLE players(uid INTEGER NOT NULL, nickname TEXT NOT NULL, level INTEGER NOT NULL,"
    " mintime INTEGER NOT NULL, time_key INTEGER NOT NULL, updated_at BIGINT NOT NULL,"
    " PRIMARY KEY (uid, nickname))",
    "CREATE INDEX players_board ON players(level DESC, time_key, uid, nickname)",
    "CREATE TABLE rank_buckets(level INTEGER NOT NULL, time_key INTEGER NOT NULL, n INTEGER NOT NULL,"
    " PRIMARY KEY (level, time_key))",
    "CREATE TABLE level_totals(level INTEGER PRIMARY KEY, n INTEGER NOT NULL)",
    "CREATE TRIGGER players_count_insert AFTER INSERT ON players BEGIN"
    " INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)"
    "  ON CONFLICT (level, time_key) DO UPDATE SET n = n + 1;"
    " INSERT INTO level_totals(level, n) VALUES (NEW.level, 1) ON CONFLICT (level) DO UPDATE SET n = n + 1;"
    " END",
    "CREATE TRIGGER players_count_update AFTER UPDATE OF level, time_key ON players BEGIN"
    " UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;"
    " INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)"
    "  ON CONFLICT (level, time_key) DO UPDATE SET n = n + 1;"
    " UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;"
    " INSERT INTO level_totals(level, n) VALUES (NEW.level, 1) ON CONFLICT (level) DO UPDATE SET n = n + 1;"
    " END",
    "CREATE TRIGGER players_count_delete AFTER DELETE ON players BEGIN"
    " UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;"
    " UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;"
    " END",
};

// Concurrent instances lock counter rows in one global order (buckets from worse to better
// record, then levels upwards), so two uploads never wait on each other in a cycle.
const char* const kPostgresV1[] = {
    "CREATE TABLE players(uid INTEGER NOT NULL, nickname TEXT NOT NULL, level INTEGER NOT NULL,"
    " mintime INTEGER NOT NULL, time_key INTEGER NOT NULL, updated_at BIGINT NOT NULL,"
    " PRIMARY KEY (uid, nickname))",
    "CREATE INDEX players_board ON players(level DESC, time_key, uid, nickname)",
    "CREATE TABLE rank_buckets(level INTEGER NOT NULL, time_key INTEGER NOT NULL, n INTEGER NOT NULL,"
    " PRIMARY KEY (level, time_key))",
    "CREATE TABLE level_totals(level INTEGER PRIMARY KEY, n INTEGER NOT NULL)",
    "CREATE FUNCTION sorvika_count_players() RETURNS trigger LANGUAGE plpgsql AS $fn$\n"
    "BEGIN\n"
    "  IF TG_OP IN ('UPDATE', 'DELETE') THEN\n"
    "    UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;\n"
    "  END IF;\n"
    "  IF TG_OP IN ('UPDATE', 'INSERT') THEN\n"
    "    INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)\n"
    "      ON CONFLICT (level, time_key) DO UPDATE SET n = rank_buckets.n + 1;\n"
    "  END IF;\n"
    "  IF TG_OP = 'DELETE' THEN\n"
    "    UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;\n"
    "  ELSIF TG_OP = 'INSERT' THEN\n"
    "    INSERT INTO level_totals(level, n) VALUES (NEW.level, 1)\n"
    "      ON CONFLICT (level) DO UPDATE SET n = level_totals.n + 1;\n"
    "  ELSIF OLD.level <> NEW.level THEN\n"
    "    UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;\n"
    "    INSERT INTO level_totals(level, n) VALUES (NEW.level, 1)\n"
    "      ON CONFLICT (level) DO UPDATE SET n = level_totals.n + 1;\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END\n"
    "$fn$",
    "CREATE TRIGGER players_count AFTER INSERT OR UPDATE OF level, time_key OR DELETE ON players"
    " FOR EACH ROW EXECUTE FUNCTION sorvika_count_players()",
};

// The counter triggers of schema version 2 on.
constexpr char kSqliteCountInsert[] =
    "CREATE TRIGGER players_count_insert AFTER INSERT ON players BEGIN"
    " INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)"
    "  ON CONFLICT (level, time_key) DO UPDATE SET n = n + 1;"
    " INSERT INTO rank_blocks(level, block, n) VALUES (NEW.level, NEW.time_key / 64, 1)"
    "  ON CONFLICT (level, block) DO UPDATE SET n = n + 1;"
    " INSERT INTO level_totals(level, n) VALUES (NEW.level, 1) ON CONFLICT (level) DO UPDATE SET n = n + 1;"
    " END";
constexpr char kSqliteCountUpdate[] =
    "CREATE TRIGGER players_count_update AFTER UPDATE OF level, time_key ON players BEGIN"
    " UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;"
    " INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)"
    "  ON CONFLICT (level, time_key) DO UPDATE SET n = n + 1;"
    " UPDATE rank_blocks SET n = n - 1 WHERE level = OLD.level AND block = OLD.time_key / 64;"
    " INSERT INTO rank_blocks(level, block, n) VALUES (NEW.level, NEW.time_key / 64, 1)"
    "  ON CONFLICT (level, block) DO UPDATE SET n = n + 1;"
    " END";
constexpr char kSqliteCountDelete[] =
    "CREATE TRIGGER players_count_delete AFTER DELETE ON players BEGIN"
    " UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;"
    " UPDATE rank_blocks SET n = n - 1 WHERE level = OLD.level AND block = OLD.time_key / 64;"
    " UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;"
    " END";

// rank_blocks counts the players in each span of 64 time keys at a level, so a rank or a page's
// starting point sums a few dozen counters (the spans, then the keys inside one span) instead of
// every distinct time at the level. Counter rows are still locked in one global order: buckets
// from worse to better record, then blocks the same way, then levels upwards.
const char* const kSqliteV2[] = {
    "CREATE TABLE rank_blocks(level INTEGER NOT NULL, block INTEGER NOT NULL, n INTEGER NOT NULL,"
    " PRIMARY KEY (level, block)) WITHOUT ROWID",
    "INSERT INTO rank_blocks(level, block, n) SELECT level, time_key / 64, SUM(n) FROM rank_buckets"
    " GROUP BY level, time_key / 64",
    "DROP TRIGGER players_count_insert",
    "DROP TRIGGER players_count_update",
    "DROP TRIGGER players_count_delete",
    kSqliteCountInsert,
    kSqliteCountUpdate,
    // A better time at the same level leaves the level's total alone.
    "CREATE TRIGGER players_level_update AFTER UPDATE OF level ON players WHEN OLD.level <> NEW.level BEGIN"
    " UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;"
    " INSERT INTO level_totals(level, n) VALUES (NEW.level, 1) ON CONFLICT (level) DO UPDATE SET n = n + 1;"
    " END",
    kSqliteCountDelete,
};

// The bucket counters hold their count in the key's own row (no rowid table beside the key), so a
// walk over them reads one index. Their triggers go while the table is rebuilt and come back as they were.
const char* const kSqliteV3[] = {
    "DROP TRIGGER players_count_insert",
    "DROP TRIGGER players_count_update",
    "DROP TRIGGER players_count_delete",
    "CREATE TABLE rank_buckets_v3(level INTEGER NOT NULL, time_key INTEGER NOT NULL, n INTEGER NOT NULL,"
    " PRIMARY KEY (level, time_key)) WITHOUT ROWID",
    "INSERT INTO rank_buckets_v3(level, time_key, n) SELECT level, time_key, n FROM rank_buckets WHERE n <> "
    "0",
    "DROP TABLE rank_buckets",
    "ALTER TABLE rank_buckets_v3 RENAME TO rank_buckets",
    kSqliteCountInsert,
    kSqliteCountUpdate,
    kSqliteCountDelete,
};

const char* const kPostgresV2[] = {
    "CREATE TABLE rank_blocks(level INTEGER NOT NULL, block INTEGER NOT NULL, n INTEGER NOT NULL,"
    " PRIMARY KEY (level, block))",
    "INSERT INTO rank_blocks(level, block, n) SELECT level, time_key / 64, SUM(n) FROM rank_buckets"
    " GROUP BY level, time_key / 64",
    "CREATE OR REPLACE FUNCTION sorvika_count_players() RETURNS trigger LANGUAGE plpgsql AS $fn$\n"
    "BEGIN\n"
    "  IF TG_OP IN ('UPDATE', 'DELETE') THEN\n"
    "    UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;\n"
    "  END IF;\n"
    "  IF TG_OP IN ('UPDATE', 'INSERT') THEN\n"
    "    INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)\n"
    "      ON CONFLICT (level, time_key) DO UPDATE SET n = rank_buckets.n + 1;\n"
    "  END IF;\n"
    "  IF TG_OP IN ('UPDATE', 'DELETE') THEN\n"
    "    UPDATE rank_blocks SET n = n - 1 WHERE level = OLD.level AND block = OLD.time_key / 64;\n"
    "  END IF;\n"
    "  IF TG_OP IN ('UPDATE', 'INSERT') THEN\n"
    "    INSERT INTO rank_blocks(level, block, n) VALUES (NEW.level, NEW.time_key / 64, 1)\n"
    "      ON CONFLICT (level, block) DO UPDATE SET n = rank_blocks.n + 1;\n"
    "  END IF;\n"
    "  IF TG_OP = 'DELETE' THEN\n"
    "    UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;\n"
    "  ELSIF TG_OP = 'INSERT' THEN\n"
    "    INSERT INTO level_totals(level, n) VALUES (NEW.level, 1)\n"
    "      ON CONFLICT (level) DO UPDATE SET n = level_totals.n + 1;\n"
    "  ELSIF OLD.level <> NEW.level THEN\n"
    "    UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;\n"
    "    INSERT INTO level_totals(level, n) VALUES (NEW.level, 1)\n"
    "      ON CONFLICT (level) DO UPDATE SET n = level_totals.n + 1;\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END\n"
    "$fn$",
};

// An upload's transaction names the moment after which it may no longer commit, on the database's
// own clock; checked when it commits (a deferred trigger runs inside COMMIT), so a COMMIT that
// reaches a database stalled past the moment its client was answered 503 rolls back instead.
// Writers that name no moment (the tests, an operator's psql) are not checked.
const char* const kPostgresV4[] = {
    "CREATE FUNCTION sorvika_commit_by() RETURNS trigger LANGUAGE plpgsql AS $fn$\n"
    "BEGIN\n"
    "  IF COALESCE(current_setting('sorvika.commit_by', true), '') <> ''\n"
    "     AND extract(epoch FROM clock_timestamp()) * 1000 > current_setting('sorvika.commit_by')::float8 "
    "THEN\n"
    "    RAISE EXCEPTION 'the upload came too late to be committed' USING ERRCODE = '57014';\n"
    "  END IF;\n"
    "  RETURN NULL;\n"
    "END\n"
    "$fn$",
    "CREATE CONSTRAINT TRIGGER players_commit_by AFTER INSERT OR UPDATE ON players"
    " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION sorvika_commit_by()",
};

} // namespace

std::optional<DbLocation> DbLocation::parse(const QString& text, QString* error) {
    DbLocation location;
    if (text.startsWith(QLatin1String("sqlite:"))) {
        location.kind = Kind::Sqlite;
        location.sqlitePath = text.mid(7);
        if (location.sqlitePath.isEmpty()) {
            *error = QStringLiteral("sqlite: needs a file path");
            return std::nullopt;
        }
        return location;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() &&
        (url.scheme() == QLatin1String("postgresql") || url.scheme() == QLatin1String("postgres"))) {
        location.kind = Kind::Postgres;
        location.host = url.host();
        location.port = url.port(5432);
        location.user = url.userName(QUrl::FullyDecoded);
        location.password = url.password(QUrl::FullyDecoded);
        location.dbName = url.path(QUrl::FullyDecoded).mid(1);
        // A database that stops answering must not hold the store's thread for good: a connection
        // attempt is bounded, and a peer that is gone (not merely slow) is noticed within seconds
        // even while a statement waits. Options in the URL come later and win.
        QStringList options{QStringLiteral("connect_timeout=2"),  QStringLiteral("keepalives=1"),
                            QStringLiteral("keepalives_idle=5"),  QStringLiteral("keepalives_interval=2"),
                            QStringLiteral("keepalives_count=3"), QStringLiteral("tcp_user_timeout=10000")};
        for (const auto& [key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            options << key + u'=' + value;
        location.connectOptions = options.join(u';');
        if (location.host.isEmpty() || location.dbName.isEmpty()) {
            *error = QStringLiteral("postgresql URL needs a host and a database name");
            return std::nullopt;
        }
        return location;
    }
    // The text is not echoed: it may hold a password.
    *error = QStringLiteral("--db wants sqlite:PATH or postgresql://user:pass@host:port/dbname");
    return std::nullopt;
}

QString DbLocation::display() const {
    if (kind == Kind::Sqlite) return QStringLiteral("sqlite:") + sqlitePath;
    return QStringLiteral("postgresql://%1%2@%3:%4/%5")
        .arg(user, password.isEmpty() ? QString() : QStringLiteral(":***"), host)
        .arg(port)
        .arg(dbName);
}

ScoreStore::ScoreStore(DbLocation location)
    : location_(std::move(location)), connectionName_(QUuid::createUuid().toString()) {}

ScoreStore::~ScoreStore() {
    resetQueries();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void ScoreStore::resetQueries() {
    board_.reset(); // its statements go before the connection closes
    for (QSqlQuery* q : {&upsert_, &bestAndRank_})
        *q = QSqlQuery();
}

bool ScoreStore::open(QString* error) {
    if (location_.kind == DbLocation::Kind::Sqlite) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        const QFileInfo file(location_.sqlitePath);
        QDir().mkpath(file.absolutePath());
        db_.setDatabaseName(file.absoluteFilePath());
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMs));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        db_.setHostName(location_.host);
        db_.setPort(location_.port);
        db_.setUserName(location_.user);
        db_.setPassword(location_.password);
        db_.setDatabaseName(location_.dbName);
        db_.setConnectOptions(location_.connectOptions);
    }
    if (!db_.isValid()) {
        *error = QStringLiteral("the Qt SQL driver for this database is not installed");
        return false;
    }
    healthy_ = false;
    if (!ensureOpen() || !migrate()) {
        *error = lastError_;
        return false;
    }
    migrated_ = true;
    if (!prepareAll()) {
        *error = lastError_;
        return false;
    }
    return true;
}

bool ScoreStore::ensureOpen() {
    if (healthy_) return true;
    forgetCounters();
    resetQueries();
    db_.close();
    if (!db_.open()) {
        lastError_ = db_.lastError().text();
        return false;
    }
    if (location_.kind == DbLocation::Kind::Sqlite) {
        // WAL: readers never wait for the writer, and a commit is one append to the log.
        QSqlQuery q(db_);
        const QString sync = location_.sqliteFullSync ? QStringLiteral("FULL") : QStringLiteral("NORMAL");
        // A 32 MB page cache holds the board index of a few hundred thousand players, so deep
        // pages are not read back from the file one page at a time.
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) ||
            !q.exec(QStringLiteral("PRAGMA synchronous=") + sync) ||
            !q.exec(QStringLiteral("PRAGMA cache_size=-32768"))) {
            lastError_ = q.lastError().text();
            return false;
        }
        const QVariant handle = db_.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            sqlite3_commit_hook(*static_cast<sqlite3* const*>(handle.constData()), &ScoreStore::commitHook,
                                this);
    } else {
        // The statements are prepared once per connection; left to itself PostgreSQL plans the
        // page's statement afresh at every run, which cost more than running it. Servers before 12
        // know no such setting and plan as before.
        QSqlQuery(db_).exec(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
        // Every wait inside the database ends well before a request's deadline: a statement, a
        // row lock held by another instance, and a transaction left open by an instance that
        // stopped in the middle of it (it would hold its locks for good).
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("SET statement_timeout = %1").arg(kStatementMs)) ||
            !q.exec(QStringLiteral("SET lock_timeout = %1").arg(kLockWaitMs)) ||
            !q.exec(
                QStringLiteral("SET idle_in_transaction_session_timeout = %1").arg(kIdleInTransactionMs))) {
            lastError_ = q.lastError().text();
            return false;
        }
    }
    healthy_ = true;
    return !migrated_ || prepareAll();
}

bool ScoreStore::migrate() {
    const bool pg = location_.kind == DbLocation::Kind::Postgres;
    QSqlQuery q(db_);
    auto fail = [&] {
        lastError_ = QStringLiteral("schema: ") + q.lastError().text();
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // Instances starting together must not create the same tables twice.
    if (!q.exec(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) return fail();
    if (pg && !q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(736947001)"))) return fail();
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_info(version INTEGER NOT NULL)")))
        return fail();
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_info")) || !q.next()) return fail();
    const int version = q.value(0).isNull() ? 0 : q.value(0).toInt();
    if (version > kSchemaVersion) {
        q.exec(QStringLiteral("ROLLBACK"));
        lastError_ = QStringLiteral("the database has schema version %1, newer than this server's %2")
                         .arg(version)
                         .arg(kSchemaVersion);
        return false;
    }
    if (version < 1) {
        for (const char* sql :
             pg ? std::span<const char* const>(kPostgresV1) : std::span<const char* const>(kSqliteV1)) {
            if (!q.exec(QString::fromUtf8(sql))) return fail();
        }
        if (!q.exec(QStringLiteral("INSERT INTO schema_info(version) VALUES (1)"))) return fail();
    }
    if (version < 2) {
        for (const char* sql :
             pg ? std::span<const char* const>(kPostgresV2) : std::span<const char* const>(kSqliteV2)) {
            if (!q.exec(QString::fromUtf8(sql))) return fail();
        }
        if (!q.exec(QStringLiteral("INSERT INTO schema_info(version) VALUES (2)"))) return fail();
    }
    if (version < 3 && !pg) { // PostgreSQL reads its counters from an index of its own already
        for (const char* sql : kSqliteV3) {
            if (!q.exec(QString::fromUtf8(sql))) return fail();
        }
    }
    if (version < 3 && !q.exec(QStringLiteral("INSERT INTO schema_info(version) VALUES (3)"))) return fail();
    if (version < 4 && pg) { // SQLite checks the deadline in-process (commitHook)
        for (const char* sql : kPostgresV4) {
            if (!q.exec(QString::fromUtf8(sql))) return fail();
        }
    }
    if (version < 4 && !q.exec(QStringLiteral("INSERT INTO schema_info(version) VALUES (4)"))) return fail();
    if (!q.exec(QStringLiteral("COMMIT"))) return fail();
    return true;
}

bool ScoreStore::prepareAll() {
    struct Item {
        QSqlQuery* query;
        const char* sql;
    };
    const Item items[] = {
        {&upsert_,
         "INSERT INTO players(uid, nickname, level, mintime, time_key, updated_at) VALUES (?, ?, ?, ?, ?, ?)"
         " ON CONFLICT (uid, nickname) DO UPDATE SET level = excluded.level, mintime = excluded.mintime,"
         " time_key = excluded.time_key, updated_at = excluded.updated_at"
         " WHERE excluded.level > players.level"
         " OR (excluded.level = players.level AND excluded.time_key < players.time_key)"},
        // The stored best and its rank: players at higher levels, then in the earlier time blocks of
        // the level, then at earlier times inside the record's own block.
        {&bestAndRank_, "SELECT p.level, p.mintime,"
                        " COALESCE((SELECT SUM(n) FROM level_totals t WHERE t.level > p.level), 0)"
                        " + COALESCE((SELECT SUM(n) FROM rank_blocks b WHERE b.level = p.level AND b.block < "
                        "p.time_key / 64), 0)"
                        " + COALESCE((SELECT SUM(n) FROM rank_buckets r WHERE r.level = p.level"
                        " AND r.time_key >= p.time_key / 64 * 64 AND r.time_key < p.time_key), 0)"
                        " FROM players p WHERE p.uid = ? AND p.nickname = ?"},
    };
    for (const Item& item : items) {
        *item.query = QSqlQuery(db_);
        item.query->setForwardOnly(true);
        if (!item.query->prepare(QString::fromUtf8(item.sql))) {
            lastError_ = item.query->lastError().text();
            healthy_ = false;
            return false;
        }
    }
    board_ = BoardQueries::prepare(db_, &lastError_);
    if (!board_) healthy_ = false;
    return board_ != nullptr;
}

bool ScoreStore::read(BoardQueries::Query query, std::initializer_list<qint64> params,
                      const BoardQueries::RowFn& each) {
    if (board_->run(query, params, each)) return true;
    lastError_ = board_->error();
    healthy_ = false; // reconnect before the next call: the connection may be gone
    return false;
}

void ScoreStore::forgetCounters() {
    counters_ = {};
}

bool ScoreStore::readLevelCounts(LevelCounts* counts) {
    if (counters_.levels) {
        *counts = *counters_.levels;
        return true;
    }
    counts->fill(0);
    const bool ok = read(BoardQueries::LevelCounts, {}, [counts](const BoardQueries::Row& row) {
        const qint64 level = row.integer(0);
        if (level >= game::kMinLevel && level <= game::kMaxLevel) (*counts)[level] = row.integer(1);
        return true;
    });
    if (ok) counters_.levels = *counts;
    return ok;
}

const ScoreStore::Running* ScoreStore::counters(BoardQueries::Query query, int level, qint64 block) {
    const QPair<int, qint64> id(level, query == BoardQueries::Blocks ? -1 : block);
    if (const auto cached = counters_.runs.constFind(id); cached != counters_.runs.cend()) return &*cached;
    Running run;
    qint64 upTo = 0;
    const auto add = [&](const BoardQueries::Row& row) {
        upTo += row.integer(1);
        run.emplace_back(row.integer(0), upTo);
        return true;
    };
    // The last block ends exactly at the largest key ("no time").
    const bool ok = query == BoardQueries::Blocks
                        ? read(query, {level}, add)
                        : read(query, {level, block * kBlockKeys, block * kBlockKeys + kBlockKeys - 1}, add);
    if (!ok) return nullptr;
    return &*counters_.runs.insert(id, std::move(run));
}

std::optional<ScoreStore::Seek> ScoreStore::seekWithinLevel(int level, qint64 index) {
    Seek seek;
    // The counters may say fewer players than the level total while another instance is mid-write:
    // starting past every time then leaves the page short rather than wrong.
    seek.timeKey = kNoTimeKey;
    seek.before = index;
    // The first counter whose running total passes the index: the block, then the time key in it.
    const auto passing = [index](const Running& run, qint64 before) {
        return std::upper_bound(run.cbegin(), run.cend(), index - before,
                                [](qint64 i, const auto& counter) { return i < counter.second; });
    };
    const Running* blocks = counters(BoardQueries::Blocks, level, 0);
    if (!blocks) return std::nullopt;
    const auto block = passing(*blocks, 0);
    if (block == blocks->cend()) return seek;
    const qint64 beforeBlock = block == blocks->cbegin() ? 0 : std::prev(block)->second;
    // Reading the keys may grow the cache and move `blocks`: nothing of it is used after this.
    const Running* keys = counters(BoardQueries::Buckets, level, block->first);
    if (!keys) return std::nullopt;
    const auto key = passing(*keys, beforeBlock);
    if (key != keys->cend()) {
        seek.timeKey = int(key->first);
        seek.before = beforeBlock + (key == keys->cbegin() ? 0 : std::prev(key)->second);
    }
    return seek;
}

int ScoreStore::commitHook(void* self) {
    return static_cast<ScoreStore*>(self)->commitBy_.hasExpired() ? 1 : 0; // non-zero: roll back instead
}

bool ScoreStore::ping() {
    if (!ensureOpen()) return false;
    QSqlQuery q(db_);
    if (q.exec(QStringLiteral("SELECT 1")) && q.next()) return true;
    lastError_ = q.lastError().text();
    healthy_ = false;
    return false;
}

// One transaction: the record, then its rank, then COMMIT, so that nothing is stored unless the
// whole answer was read in time. The deadline is checked by the database itself at COMMIT
// (SQLite: the commit hook; PostgreSQL: a deferred trigger against the database's clock), because a
// COMMIT sent in time may still be carried out only after the database wakes from a stall.
std::optional<UploadOutcome> ScoreStore::submit(const Upload& up, QDeadlineTimer commitBy) {
    if (!ensureOpen()) return std::nullopt;
    const bool pg = location_.kind == DbLocation::Kind::Postgres;
    QSqlQuery tx(db_);
    const auto fail = [&](const QString& why) -> std::optional<UploadOutcome> {
        lastError_ = why;
        commitBy_ = QDeadlineTimer(QDeadlineTimer::Forever);
        upsert_.finish();
        bestAndRank_.finish();
        if (!tx.exec(QStringLiteral("ROLLBACK"))) healthy_ = false;
        return std::nullopt;
    };
    if (!tx.exec(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) {
        lastError_ = tx.lastError().text();
        healthy_ = false;
        return std::nullopt;
    }
    if (pg) {
        // The moment is named as "now plus what is left" on the database's clock; a reply that took
        // long may have been read late, which would move that moment past ours.
        QElapsedTimer roundTrip;
        roundTrip.start();
        const bool named =
            tx.exec(QStringLiteral("SELECT set_config('sorvika.commit_by', "
                                   "(extract(epoch FROM clock_timestamp()) * 1000 + %1)::text, true)")
                        .arg(commitBy.remainingTime()));
        if (!named) return fail(tx.lastError().text());
        if (roundTrip.elapsed() > kDeadlineSlackMs)
            return fail(QStringLiteral("the database answered too slowly"));
    } else {
        commitBy_ = commitBy;
    }
    upsert_.bindValue(0, up.uid);
    upsert_.bindValue(1, up.nickname);
    upsert_.bindValue(2, up.level);
    upsert_.bindValue(3, up.minTime);
    upsert_.bindValue(4, timeKey(up.minTime));
    upsert_.bindValue(5, QDateTime::currentSecsSinceEpoch());
    if (!upsert_.exec()) return fail(upsert_.lastError().text());
    UploadOutcome out;
    out.improved = upsert_.numRowsAffected() > 0;
    upsert_.finish();

    bestAndRank_.bindValue(0, up.uid);
    bestAndRank_.bindValue(1, up.nickname);
    if (!bestAndRank_.exec()) return fail(bestAndRank_.lastError().text());
    if (!bestAndRank_.next()) return fail(QStringLiteral("the stored record vanished"));
    out.level = bestAndRank_.value(0).toInt();
    out.minTime = bestAndRank_.value(1).toInt();
    out.rank = bestAndRank_.value(2).toLongLong() + 1;
    bestAndRank_.finish();
    if (commitBy.hasExpired()) return fail(QStringLiteral("the database answered too slowly"));
    if (!tx.exec(QStringLiteral("COMMIT"))) return fail(tx.lastError().text());
    commitBy_ = QDeadlineTimer(QDeadlineTimer::Forever);
    if (out.improved) forgetCounters();
    return out;
}

std::optional<BoardPage> ScoreStore::page(int pageNumber, int level, int rowsPerPage) {
    if (!ensureOpen()) return std::nullopt;
    if (!board_->beginRead()) {
        lastError_ = board_->error();
        healthy_ = false;
        return std::nullopt;
    }
    const auto endRead = qScopeGuard([this] { board_->endRead(); });
    const std::optional<qint64> changeCount = board_->changeCount();
    if (!changeCount || changeCount != counters_.changeCount) forgetCounters();
    counters_.changeCount = changeCount;
    BoardPage result;
    LevelCounts counts;
    if (!readLevelCounts(&counts)) return std::nullopt;
    const qint64 offset = qint64(pageNumber - 1) * rowsPerPage;
    qint64 ahead = 0; // players on the whole board ranked above the chosen level
    for (int l = game::kMaxLevel; l > level && l >= game::kMinLevel; --l)
        ahead += counts[l];
    result.players = level ? counts[level] : ahead;
    if (offset >= result.players) return result;

    // The level holding the page's first row, and that row's index within it.
    int at = level;
    qint64 index = offset;
    if (!level) {
        ahead = 0;
        for (at = game::kMaxLevel; index >= counts[at]; --at) {
            index -= counts[at];
            ahead += counts[at];
        }
    }
    // One more row than the page tells whether a next page exists. A page of the whole board runs
    // on into the levels below while it is short.
    const qsizetype wanted = rowsPerPage + 1;
    result.rows.reserve(wanted);
    result.names.reserve(size_t(wanted) * 16);
    const auto addRow = [&](QByteArrayView name, qint64 key) {
        result.rows.append({0, qsizetype(result.names.size()), name.size(), at, minTimeOf(int(key))});
        result.names.append(name.data(), size_t(name.size()));
    };
    std::optional<Seek> seek;
    if (board_->seeksInOne()) {
        const bool ok = read(BoardQueries::SeekRows, {at, index, at, index, at, wanted, index},
                             [&](const BoardQueries::Row& row) {
                                 if (!seek) seek = Seek{int(row.integer(0)), row.integer(1)};
                                 addRow(row.text(2), row.integer(3));
                                 return true;
                             });
        if (!ok) return std::nullopt;
    }
    // Without that, or when it found nothing (counters caught mid-write), the counters are walked here.
    const bool rowsRead = seek.has_value();
    if (!seek) seek = seekWithinLevel(at, index);
    if (!seek) return std::nullopt;
    int fromKey = seek->timeKey;
    qint64 skip = index - seek->before;
    for (bool first = true;; first = false) {
        if (!first || !rowsRead) {
            const bool ok = read(BoardQueries::Rows, {at, fromKey, wanted - result.rows.size(), skip},
                                 [&](const BoardQueries::Row& row) {
                                     addRow(row.text(0), row.integer(1));
                                     return true;
                                 });
            if (!ok) return std::nullopt;
        }
        if (level || result.rows.size() >= wanted) break;
        do
            --at;
        while (at >= 1 && counts[at] == 0);
        if (at < 1) break;
        fromKey = std::numeric_limits<int>::min();
        skip = 0;
    }
    if (result.rows.size() > rowsPerPage) {
        result.rows.resize(rowsPerPage);
        result.hasNext = true;
    }

    // Ranks count the players strictly ahead on the whole board, so equal records share a rank
    // and a level's page shows the same rank as the full board. The first row is the first of its
    // group or shares the rank of the group's first player.
    const qint64 firstPosition = ahead + index; // on the whole board, counted from 0
    for (qsizetype r = 0; r < result.rows.size(); ++r) {
        BoardRow& row = result.rows[r];
        if (r == 0)
            row.rank = ahead + seek->before + 1;
        else if (row.level == result.rows[r - 1].level && row.minTime == result.rows[r - 1].minTime)
            row.rank = result.rows[r - 1].rank;
        else
            row.rank = firstPosition + r + 1;
    }
    return result;
}

} // namespace server
