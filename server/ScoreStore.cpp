// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/ScoreStore.h"

#include "server/Schema.h"
#include "server/SqliteLink.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>
#include <QVariant>

#include <sqlite3.h>

namespace server {
namespace {

// Waits inside the database, below a request's deadline (StoreThread::kDeadlineMs).
constexpr int kStatementMs = 2000;
constexpr int kLockWaitMs = 1000;
constexpr int kIdleInTransactionMs = 10'000;
// At start, before any request: instances starting together wait for the one that makes or
// updates the schema, however long a migration of a large board takes (statements unbounded).
constexpr int kStartLockWaitMs = 60'000;
// The longest round trip after which the database's own clock still bounds a commit closely
// enough (see submit()).
constexpr qint64 kDeadlineSlackMs = 200;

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
    index_.reset();
    board_.reset(); // its statements go before the connection closes
    for (QSqlQuery* q : {&previous_, &upsert_, &bestAndRank_})
        *q = QSqlQuery();
}

bool ScoreStore::open(QString* error) {
    if (location_.kind == DbLocation::Kind::Sqlite) {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        const QFileInfo file(location_.sqlitePath);
        QDir().mkpath(file.absolutePath());
        db_.setDatabaseName(file.absoluteFilePath());
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kStartLockWaitMs));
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
    if (!ensureOpen() || !schema::migrate(db_, location_.kind == DbLocation::Kind::Postgres, &lastError_)) {
        *error = lastError_;
        return false;
    }
    migrated_ = true;
    if (!boundWaits() || !prepareAll()) {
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
    if (!boundWaits()) return false;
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
        sqlite3* handle = sharedSqliteHandle(db_, &lastError_);
        if (!handle) return false;
        sqlite3_commit_hook(handle, &ScoreStore::commitHook, this);
    } else {
        // The statements are prepared once per connection; left to itself PostgreSQL plans the
        // page's statement afresh at every run, which cost more than running it. Servers before 12
        // know no such setting and plan as before.
        QSqlQuery(db_).exec(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
    }
    healthy_ = true;
    return !migrated_ || prepareAll();
}

// At start the waits are those of kStartLockWaitMs. Once the schema is there, every wait inside the
// database ends well before a request's deadline:
// a statement, a lock held by another instance (SQLite: a busy file), and (PostgreSQL) a
// transaction left open by an instance that stopped in the middle of it, which would hold its
// locks for good.
bool ScoreStore::boundWaits() {
    QSqlQuery q(db_);
    const int lockWait = migrated_ ? kLockWaitMs : kStartLockWaitMs;
    const bool ok =
        location_.kind == DbLocation::Kind::Sqlite
            ? q.exec(QStringLiteral("PRAGMA busy_timeout = %1").arg(lockWait))
            : q.exec(QStringLiteral("SET statement_timeout = %1").arg(migrated_ ? kStatementMs : 0)) &&
                  q.exec(QStringLiteral("SET lock_timeout = %1").arg(lockWait)) &&
                  q.exec(QStringLiteral("SET idle_in_transaction_session_timeout = %1")
                             .arg(kIdleInTransactionMs));
    if (!ok) {
        lastError_ = q.lastError().text();
        healthy_ = false;
    }
    return ok;
}

bool ScoreStore::prepareAll() {
    struct Item {
        QSqlQuery* query;
        const char* sql;
    };
    const bool pg = location_.kind == DbLocation::Kind::Postgres;
    const Item items[] = {
        {&previous_,
         pg ? "SELECT level, mintime, time_key, updated_at FROM players WHERE uid = ? AND nickname = ?"
              " FOR UPDATE"
            : "SELECT level, mintime, time_key, updated_at FROM players WHERE uid = ? AND nickname = ?"},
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
    if (!board_) {
        healthy_ = false;
        return false;
    }
    index_ = std::make_unique<RankIndex>(*board_);
    return true;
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
        previous_.finish();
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
    UploadOutcome out;
    previous_.bindValue(0, up.uid);
    previous_.bindValue(1, up.nickname);
    if (!previous_.exec()) return fail(previous_.lastError().text());
    if (previous_.next())
        out.replaced = UploadOutcome::Record{previous_.value(0).toInt(), previous_.value(1).toInt(),
                                             previous_.value(2).toInt(), previous_.value(3).toLongLong()};
    previous_.finish();
    out.writtenAt = QDateTime::currentSecsSinceEpoch();
    upsert_.bindValue(0, up.uid);
    upsert_.bindValue(1, up.nickname);
    upsert_.bindValue(2, up.level);
    upsert_.bindValue(3, up.minTime);
    upsert_.bindValue(4, timeKey(up.minTime));
    upsert_.bindValue(5, out.writtenAt);
    if (!upsert_.exec()) return fail(upsert_.lastError().text());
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
    if (out.improved) index_->forget();
    return out;
}

bool ScoreStore::revert(const Upload& up, const UploadOutcome& outcome) {
    if (!outcome.improved) return true; // it changed nothing
    if (!ensureOpen()) return false;
    QSqlQuery q(db_);
    // Only our own write is taken back: the record still holds exactly what the upload wrote.
    const QString ours =
        QStringLiteral(" WHERE uid = ? AND nickname = ? AND level = ? AND time_key = ? AND updated_at = ?");
    if (outcome.replaced) {
        q.prepare(QStringLiteral("UPDATE players SET level = ?, mintime = ?, time_key = ?, updated_at = ?") +
                  ours);
        q.addBindValue(outcome.replaced->level);
        q.addBindValue(outcome.replaced->minTime);
        q.addBindValue(outcome.replaced->timeKey);
        q.addBindValue(outcome.replaced->updatedAt);
    } else {
        q.prepare(QStringLiteral("DELETE FROM players") + ours);
    }
    q.addBindValue(up.uid);
    q.addBindValue(up.nickname);
    q.addBindValue(up.level);
    q.addBindValue(timeKey(up.minTime));
    q.addBindValue(outcome.writtenAt);
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        healthy_ = false;
        return false;
    }
    index_->forget();
    return true;
}

std::optional<BoardPage> ScoreStore::page(int pageNumber, int level, int rowsPerPage) {
    if (!ensureOpen()) return std::nullopt;
    std::optional<BoardPage> page = index_->page(pageNumber, level, rowsPerPage);
    if (!page) {
        lastError_ = index_->error();
        healthy_ = false; // reconnect before the next call: the connection may be gone
    }
    return page;
}

} // namespace server
