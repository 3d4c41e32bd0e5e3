// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "server/BoardQueries.h"
#include "server/RankIndex.h"
#include "server/UploadRequest.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <memory>
#include <optional>

namespace server {

// Where the scores live: "sqlite:PATH" or "postgresql://user:pass@host:port/dbname[?option=value...]".
struct DbLocation {
    enum class Kind { Sqlite, Postgres } kind = Kind::Sqlite;
    QString sqlitePath;
    QString host, user, password, dbName, connectOptions;
    int port = 5432;
    bool sqliteFullSync = false;

    static std::optional<DbLocation> parse(const QString& text, QString* error);
    // For logs: never shows the password.
    QString display() const;
};

struct UploadOutcome {
    bool improved = false; // the upload became the stored best (new player or better record)
    int level = 0;         // the stored best after the upload
    int minTime = -1;
    qint64 rank = 0;
    // What the upload replaced, so that it can be taken back (ScoreStore::revert).
    struct Record {
        int level = 0, minTime = -1, timeKey = 0;
        qint64 updatedAt = 0;
    };
    std::optional<Record> replaced; // nullopt: the player was new
    qint64 writtenAt = 0;           // updated_at of the record written
};

// Each player's best record, keyed by (UID, nickname); ranked by highest level, then lowest time,
// with "no time" last at its level. Equal records share a rank.
// Every call is one short round of SQL whose waits the database ends itself (see ScoreStore.cpp); a
// failed call returns nullopt and the next call reconnects. Used from one thread (StoreThread's).
class ScoreStore {
public:
    explicit ScoreStore(DbLocation location);
    ~ScoreStore();
    ScoreStore(const ScoreStore&) = delete;
    ScoreStore& operator=(const ScoreStore&) = delete;

    bool open(QString* error);
    // Stores the upload only if its transaction commits before `commitBy` runs out.
    std::optional<UploadOutcome> submit(const Upload& up, QDeadlineTimer commitBy);
    bool ping(); // whether the database answers a trivial statement
    // Takes back an improving upload whose client was told it failed, unless a later write has
    // replaced it since: the record it replaced comes back, or a new player goes.
    bool revert(const Upload& up, const UploadOutcome& outcome);
    std::optional<BoardPage> page(int pageNumber, int level, int rowsPerPage); // level 0 = all levels
    QString lastError() const { return lastError_; }

private:
    static int commitHook(void* self);
    void resetQueries();
    bool prepareAll();
    bool ensureOpen();
    bool boundWaits();

    DbLocation location_;
    QString connectionName_;
    QSqlDatabase db_;
    bool healthy_ = false;
    bool migrated_ = false;
    QString lastError_;
    QSqlQuery previous_, upsert_, bestAndRank_;
    QDeadlineTimer commitBy_{QDeadlineTimer::Forever}; // of the SQLite transaction under way
    std::unique_ptr<BoardQueries> board_;
    std::unique_ptr<RankIndex> index_; // reads through board_
};

} // namespace server
