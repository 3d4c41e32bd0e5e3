#include "server/ScoreStore.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

#include <limits>
#include <span>

namespace server {
namespace {

constexpr int kSchemaVersion = 2;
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
    "CREATE TRIGGER players_count_insert AFTER INSERT ON players BEGIN"
    " INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)"
    "  ON CONFLICT (level, time_key) DO UPDATE SET n = n + 1;"
    " INSERT INTO rank_blocks(level, block, n) VALUES (NEW.level, NEW.time_key / 64, 1)"
    "  ON CONFLICT (level, block) DO UPDATE SET n = n + 1;"
    " INSERT INTO level_totals(level, n) VALUES (NEW.level, 1) ON CONFLICT (level) DO UPDATE SET n = n + 1;"
    " END",
    "CREATE TRIGGER players_count_update AFTER UPDATE OF level, time_key ON players BEGIN"
    " UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;"
    " INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)"
    "  ON CONFLICT (level, time_key) DO UPDATE SET n = n + 1;"
    " UPDATE rank_blocks SET n = n - 1 WHERE level = OLD.level AND block = OLD.time_key / 64;"
    " INSERT INTO rank_blocks(level, block, n) VALUES (NEW.level, NEW.time_key / 64, 1)"
    "  ON CONFLICT (level, block) DO UPDATE SET n = n + 1;"
    " END",
    // A better time at the same level leaves the level's total alone.
    "CREATE TRIGGER players_level_update AFTER UPDATE OF level ON players WHEN OLD.level <> NEW.level BEGIN"
    " UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;"
    " INSERT INTO level_totals(level, n) VALUES (NEW.level, 1) ON CONFLICT (level) DO UPDATE SET n = n + 1;"
    " END",
    "CREATE TRIGGER players_count_delete AFTER DELETE ON players BEGIN"
    " UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;"
    " UPDATE rank_blocks SET n = n - 1 WHERE level = OLD.level AND block = OLD.time_key / 64;"
    " UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;"
    " END",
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
        QStringList options{QStringLiteral("connect_timeout=5")};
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
    for (QSqlQuery* q : {&upsert_, &bestAndRank_, &levelCounts_, &blockAt_, &bucketAt_, &boardFrom_})
        *q = QSqlQuery();
}

bool ScoreStore::open(QString* error) {
    if (location_.kind == DbLocation::Kind::Sqlite) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        const QFileInfo file(location_.sqlitePath);
        QDir().mkpath(file.absolutePath());
        db_.setDatabaseName(file.absoluteFilePath());
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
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
    }
    healthy_ = true;
    return !migrated_ || prepareAll();
}

bool ScoreStore::run(QSqlQuery& q) {
    if (q.exec()) return true;
    lastError_ = q.lastError().text();
    healthy_ = false; // reconnect before the next call: the connection may be gone
    return false;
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
        {&levelCounts_, "SELECT level, n FROM level_totals"},
        // The block, then the (level, time) group inside it, holding the index-th player of a level,
        // with the players of the level ahead of it: a page then starts with an index seek, however deep.
        {&blockAt_, "SELECT block, n FROM rank_blocks WHERE level = ? ORDER BY block"},
        {&bucketAt_,
         "SELECT time_key, n FROM rank_buckets WHERE level = ? AND time_key >= ? AND time_key <= ?"
         " ORDER BY time_key"},
        // Reads only the board index (the time is the time key, bar "no time"): no table lookups.
        {&boardFrom_, "SELECT nickname, level, time_key FROM players WHERE level = ? AND time_key >= ?"
                      " ORDER BY time_key, uid, nickname LIMIT ? OFFSET ?"},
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
    return true;
}

bool ScoreStore::readLevelCounts(LevelCounts* counts) {
    counts->fill(0);
    if (!run(levelCounts_)) return false;
    while (levelCounts_.next()) {
        const int level = levelCounts_.value(0).toInt();
        if (level >= game::kMinLevel && level <= game::kMaxLevel)
            (*counts)[level] = levelCounts_.value(1).toLongLong();
    }
    levelCounts_.finish();
    return true;
}

std::optional<ScoreStore::Seek> ScoreStore::seekWithinLevel(int level, qint64 index) {
    Seek seek;
    // The counters may say fewer players than the level total while another instance is mid-write:
    // starting past every time then leaves the page short rather than wrong.
    seek.timeKey = kNoTimeKey;
    seek.before = index;
    // Both walks stop at the counter that reaches past the index: a few dozen rows each.
    auto walk = [&](QSqlQuery& q, qint64* key, qint64* before) -> std::optional<bool> {
        if (!run(q)) return std::nullopt;
        bool found = false;
        while (q.next()) {
            const qint64 n = q.value(1).toLongLong();
            if (*before + n > index) {
                *key = q.value(0).toLongLong();
                found = true;
                break;
            }
            *before += n;
        }
        q.finish();
        return found;
    };
    qint64 block = 0, beforeBlock = 0;
    blockAt_.bindValue(0, level);
    const auto inBlocks = walk(blockAt_, &block, &beforeBlock);
    if (!inBlocks) return std::nullopt;
    if (!*inBlocks) return seek;
    qint64 key = 0, before = beforeBlock;
    bucketAt_.bindValue(0, level);
    // Bounds as int: the last block ends exactly at the largest key ("no time").
    bucketAt_.bindValue(1, int(block * kBlockKeys));
    bucketAt_.bindValue(2, int(block * kBlockKeys + kBlockKeys - 1));
    const auto inBuckets = walk(bucketAt_, &key, &before);
    if (!inBuckets) return std::nullopt;
    if (*inBuckets) {
        seek.timeKey = int(key);
        seek.before = before;
    }
    return seek;
}

std::optional<UploadOutcome> ScoreStore::submit(const Upload& up) {
    if (!ensureOpen()) return std::nullopt;
    upsert_.bindValue(0, up.uid);
    upsert_.bindValue(1, up.nickname);
    upsert_.bindValue(2, up.level);
    upsert_.bindValue(3, up.minTime);
    upsert_.bindValue(4, timeKey(up.minTime));
    upsert_.bindValue(5, QDateTime::currentSecsSinceEpoch());
    if (!run(upsert_)) return std::nullopt;
    UploadOutcome out;
    out.improved = upsert_.numRowsAffected() > 0;
    upsert_.finish();

    bestAndRank_.bindValue(0, up.uid);
    bestAndRank_.bindValue(1, up.nickname);
    if (!run(bestAndRank_) || !bestAndRank_.next()) {
        lastError_ = QStringLiteral("the stored record vanished");
        return std::nullopt;
    }
    out.level = bestAndRank_.value(0).toInt();
    out.minTime = bestAndRank_.value(1).toInt();
    out.rank = bestAndRank_.value(2).toLongLong() + 1;
    bestAndRank_.finish();
    return out;
}

std::optional<BoardPage> ScoreStore::page(int pageNumber, int level, int rowsPerPage) {
    if (!ensureOpen()) return std::nullopt;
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
    const auto seek = seekWithinLevel(at, index);
    if (!seek) return std::nullopt;

    // One more row than the page tells whether a next page exists. A page of the whole board runs
    // on into the levels below while it is short.
    QList<int> keys;
    const qsizetype wanted = rowsPerPage + 1;
    int fromKey = seek->timeKey;
    qint64 skip = index - seek->before;
    while (true) {
        boardFrom_.bindValue(0, at);
        boardFrom_.bindValue(1, fromKey);
        boardFrom_.bindValue(2, wanted - result.rows.size());
        boardFrom_.bindValue(3, skip);
        if (!run(boardFrom_)) return std::nullopt;
        while (boardFrom_.next()) {
            const int key = boardFrom_.value(2).toInt();
            result.rows.append(
                {0, boardFrom_.value(0).toString().toUtf8(), boardFrom_.value(1).toInt(), minTimeOf(key)});
            keys.append(key);
        }
        boardFrom_.finish();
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
        else if (row.level == result.rows[r - 1].level && keys[r] == keys[r - 1])
            row.rank = result.rows[r - 1].rank;
        else
            row.rank = firstPosition + r + 1;
    }
    return result;
}

} // namespace server
