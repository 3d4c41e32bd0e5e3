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

constexpr int kSchemaVersion = 1;

// "No time yet" (-1) must sort after every real time at the same level.
int timeKey(int minTime) { return minTime < 0 ? std::numeric_limits<int>::max() : minTime; }

// rank_buckets and level_totals count the players at each (level, time) and each level, kept
// exact by triggers inside the statement that changes players; a rank is then a sum over a few
// rows instead of a count over the whole board.
const char *const kSqliteV1[] = {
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
const char *const kPostgresV1[] = {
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

} // namespace

std::optional<DbSpec> DbSpec::parse(const QString &text, QString *error) {
    DbSpec spec;
    if (text.startsWith(QLatin1String("sqlite:"))) {
        spec.kind = Kind::Sqlite;
        spec.sqlitePath = text.mid(7);
        if (spec.sqlitePath.isEmpty()) {
            *error = QStringLiteral("sqlite: needs a file path");
            return std::nullopt;
        }
        return spec;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == QLatin1String("postgresql") || url.scheme() == QLatin1String("postgres"))) {
        spec.kind = Kind::Postgres;
        spec.host = url.host();
        spec.port = url.port(5432);
        spec.user = url.userName(QUrl::FullyDecoded);
        spec.password = url.password(QUrl::FullyDecoded);
        spec.dbName = url.path(QUrl::FullyDecoded).mid(1);
        QStringList options{QStringLiteral("connect_timeout=5")};
        for (const auto &[key, value] : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
            options << key + u'=' + value;
        spec.connectOptions = options.join(u';');
        if (spec.host.isEmpty() || spec.dbName.isEmpty()) {
            *error = QStringLiteral("postgresql URL needs a host and a database name");
            return std::nullopt;
        }
        return spec;
    }
    // The text is not echoed: it may hold a password.
    *error = QStringLiteral("--db wants sqlite:PATH or postgresql://user:pass@host:port/dbname");
    return std::nullopt;
}

QString DbSpec::display() const {
    if (kind == Kind::Sqlite)
        return QStringLiteral("sqlite:") + sqlitePath;
    return QStringLiteral("postgresql://%1%2@%3:%4/%5").arg(user, password.isEmpty() ? QString() : QStringLiteral(":***"), host).arg(port).arg(dbName);
}

ScoreStore::ScoreStore(DbSpec spec)
    : spec_(std::move(spec)), connectionName_(QUuid::createUuid().toString()) {}

ScoreStore::~ScoreStore() {
    resetQueries();
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName_);
}

void ScoreStore::resetQueries() {
    for (QSqlQuery *q : {&upsert_, &best_, &better_, &above_, &total_, &levelTotal_, &boardAll_, &boardLevel_})
        *q = QSqlQuery();
}

bool ScoreStore::open(QString *error) {
    if (spec_.kind == DbSpec::Kind::Sqlite) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        const QFileInfo file(spec_.sqlitePath);
        QDir().mkpath(file.absolutePath());
        db_.setDatabaseName(file.absoluteFilePath());
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    } else {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        db_.setHostName(spec_.host);
        db_.setPort(spec_.port);
        db_.setUserName(spec_.user);
        db_.setPassword(spec_.password);
        db_.setDatabaseName(spec_.dbName);
        db_.setConnectOptions(spec_.connectOptions);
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
    if (healthy_)
        return true;
    resetQueries();
    db_.close();
    if (!db_.open()) {
        lastError_ = db_.lastError().text();
        return false;
    }
    if (spec_.kind == DbSpec::Kind::Sqlite) {
        // WAL: readers never wait for the writer, and a commit is one append to the log.
        QSqlQuery q(db_);
        const QString sync = spec_.sqliteFullSync ? QStringLiteral("FULL") : QStringLiteral("NORMAL");
        if (!q.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !q.exec(QStringLiteral("PRAGMA synchronous=") + sync)) {
            lastError_ = q.lastError().text();
            return false;
        }
    }
    healthy_ = true;
    return !migrated_ || prepareAll();
}

bool ScoreStore::run(QSqlQuery &q) {
    if (q.exec())
        return true;
    lastError_ = q.lastError().text();
    healthy_ = false; // reconnect before the next call: the connection may be gone
    return false;
}

bool ScoreStore::migrate() {
    const bool pg = spec_.kind == DbSpec::Kind::Postgres;
    QSqlQuery q(db_);
    auto fail = [&] {
        lastError_ = QStringLiteral("schema: ") + q.lastError().text();
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // Instances starting together must not create the same tables twice.
    if (!q.exec(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return fail();
    if (pg && !q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(736947001)")))
        return fail();
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_info(version INTEGER NOT NULL)")))
        return fail();
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_info")) || !q.next())
        return fail();
    const int version = q.value(0).isNull() ? 0 : q.value(0).toInt();
    if (version > kSchemaVersion) {
        q.exec(QStringLiteral("ROLLBACK"));
        lastError_ = QStringLiteral("the database has schema version %1, newer than this server's %2").arg(version).arg(kSchemaVersion);
        return false;
    }
    if (version < 1) {
        for (const char *sql : pg ? std::span<const char *const>(kPostgresV1) : std::span<const char *const>(kSqliteV1)) {
            if (!q.exec(QString::fromUtf8(sql)))
                return fail();
        }
        if (!q.exec(QStringLiteral("INSERT INTO schema_info(version) VALUES (1)")))
            return fail();
    }
    if (!q.exec(QStringLiteral("COMMIT")))
        return fail();
    return true;
}

bool ScoreStore::prepareAll() {
    struct Item {
        QSqlQuery *query;
        const char *sql;
    };
    const Item items[] = {
        {&upsert_, "INSERT INTO players(uid, nickname, level, mintime, time_key, updated_at) VALUES (?, ?, ?, ?, ?, ?)"
                   " ON CONFLICT (uid, nickname) DO UPDATE SET level = excluded.level, mintime = excluded.mintime,"
                   " time_key = excluded.time_key, updated_at = excluded.updated_at"
                   " WHERE excluded.level > players.level"
                   " OR (excluded.level = players.level AND excluded.time_key < players.time_key)"},
        {&best_, "SELECT level, mintime, time_key FROM players WHERE uid = ? AND nickname = ?"},
        {&better_, "SELECT COALESCE((SELECT SUM(n) FROM level_totals WHERE level > ?), 0)"
                   " + COALESCE((SELECT SUM(n) FROM rank_buckets WHERE level = ? AND time_key < ?), 0)"},
        {&above_, "SELECT COALESCE(SUM(n), 0) FROM level_totals WHERE level > ?"},
        {&total_, "SELECT COALESCE(SUM(n), 0) FROM level_totals"},
        {&levelTotal_, "SELECT COALESCE(SUM(n), 0) FROM level_totals WHERE level = ?"},
        {&boardAll_, "SELECT nickname, level, mintime, time_key FROM players"
                     " ORDER BY level DESC, time_key, uid, nickname LIMIT ? OFFSET ?"},
        {&boardLevel_, "SELECT nickname, level, mintime, time_key FROM players WHERE level = ?"
                       " ORDER BY time_key, uid, nickname LIMIT ? OFFSET ?"},
    };
    for (const Item &item : items) {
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

std::optional<qint64> ScoreStore::strictlyBetter(int level, int key) {
    better_.bindValue(0, level);
    better_.bindValue(1, level);
    better_.bindValue(2, key);
    if (!run(better_) || !better_.next())
        return std::nullopt;
    const qint64 n = better_.value(0).toLongLong();
    better_.finish();
    return n;
}

std::optional<qint64> ScoreStore::countAbove(int level) {
    above_.bindValue(0, level);
    if (!run(above_) || !above_.next())
        return std::nullopt;
    const qint64 n = above_.value(0).toLongLong();
    above_.finish();
    return n;
}

std::optional<UploadOutcome> ScoreStore::submit(const Upload &up) {
    if (!ensureOpen())
        return std::nullopt;
    upsert_.bindValue(0, up.uid);
    upsert_.bindValue(1, up.nickname);
    upsert_.bindValue(2, up.level);
    upsert_.bindValue(3, up.minTime);
    upsert_.bindValue(4, timeKey(up.minTime));
    upsert_.bindValue(5, QDateTime::currentSecsSinceEpoch());
    if (!run(upsert_))
        return std::nullopt;
    UploadOutcome out;
    out.improved = upsert_.numRowsAffected() > 0;
    upsert_.finish();

    best_.bindValue(0, up.uid);
    best_.bindValue(1, up.nickname);
    if (!run(best_) || !best_.next()) {
        lastError_ = QStringLiteral("the stored record vanished");
        return std::nullopt;
    }
    out.level = best_.value(0).toInt();
    out.minTime = best_.value(1).toInt();
    const int key = best_.value(2).toInt();
    best_.finish();
    const auto better = strictlyBetter(out.level, key);
    if (!better)
        return std::nullopt;
    out.rank = *better + 1;
    return out;
}

std::optional<BoardPage> ScoreStore::page(int pageNumber, int level, int rowsPerPage) {
    if (!ensureOpen())
        return std::nullopt;
    BoardPage result;
    const qint64 offset = qint64(pageNumber - 1) * rowsPerPage;
    QSqlQuery &q = level ? boardLevel_ : boardAll_;
    int i = 0;
    if (level)
        q.bindValue(i++, level);
    q.bindValue(i++, rowsPerPage + 1); // one more tells whether a next page exists
    q.bindValue(i++, offset);
    if (!run(q))
        return std::nullopt;
    QList<int> keys;
    while (q.next()) {
        if (result.rows.size() == rowsPerPage) {
            result.hasNext = true;
            break;
        }
        result.rows.append({0, q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt()});
        keys.append(q.value(3).toInt());
    }
    q.finish();

    QSqlQuery &count = level ? levelTotal_ : total_;
    if (level)
        count.bindValue(0, level);
    if (!run(count) || !count.next())
        return std::nullopt;
    result.players = count.value(0).toLongLong();
    count.finish();
    if (result.rows.isEmpty())
        return result;

    // Ranks count the players strictly ahead on the whole board, so equal records share a rank
    // and a level's page shows the same rank as the full board.
    const auto above = level ? countAbove(level) : std::optional<qint64>(0);
    const auto first = strictlyBetter(result.rows[0].level, keys[0]);
    if (!above || !first)
        return std::nullopt;
    const qint64 globalOffset = *above + offset;
    for (qsizetype r = 0; r < result.rows.size(); ++r) {
        BoardRow &row = result.rows[r];
        if (r == 0)
            row.rank = *first + 1;
        else if (row.level == result.rows[r - 1].level && keys[r] == keys[r - 1])
            row.rank = result.rows[r - 1].rank;
        else
            row.rank = globalOffset + r + 1;
    }
    return result;
}

} // namespace server
