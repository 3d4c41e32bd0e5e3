#pragma once

#include "game/Levels.h"
#include "server/BoardQueries.h"
#include "server/UploadRequest.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

struct BoardRow {
    qint64 rank = 0;
    qsizetype nameAt = 0, nameSize = 0; // the nickname's UTF-8 bytes in BoardPage::names
    int level = 0;
    int minTime = -1;
};

struct BoardPage {
    QList<BoardRow> rows;
    std::string names; // every row's nickname, one after the other
    QByteArrayView nickname(const BoardRow& row) const {
        return QByteArrayView(names.data() + row.nameAt, row.nameSize);
    }
    bool hasNext = false;
    qint64 players = 0; // on the whole board, or at the chosen level
};

struct UploadOutcome {
    bool improved = false; // the upload became the stored best (new player or better record)
    int level = 0;         // the stored best after the upload
    int minTime = -1;
    qint64 rank = 0;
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
    std::optional<BoardPage> page(int pageNumber, int level, int rowsPerPage); // level 0 = all levels
    QString lastError() const { return lastError_; }

private:
    static int commitHook(void* self);
    void resetQueries();
    bool migrate();
    bool prepareAll();
    bool ensureOpen();
    bool read(BoardQueries::Query query, std::initializer_list<qint64> params,
              const BoardQueries::RowFn& each);
    using LevelCounts = std::array<qint64, game::kMaxLevel + 1>; // indexed by level
    bool readLevelCounts(LevelCounts* counts);
    struct Seek {
        int timeKey = 0;
        qint64 before = 0; // players at the level ahead of the first one with timeKey
    };
    std::optional<Seek> seekWithinLevel(int level, qint64 index);
    // Counters of one level in order: (block or time key, players up to and including it).
    using Running = std::vector<std::pair<qint64, qint64>>;
    const Running* counters(BoardQueries::Query query, int level, qint64 block);
    void forgetCounters();

    DbLocation location_;
    QString connectionName_;
    QSqlDatabase db_;
    bool healthy_ = false;
    bool migrated_ = false;
    QString lastError_;
    QSqlQuery upsert_, bestAndRank_;
    QDeadlineTimer commitBy_{QDeadlineTimer::Forever}; // of the SQLite transaction under way
    std::unique_ptr<BoardQueries> board_;
    // The rank counters as last read, kept while the database says nothing changed (SQLite can
    // tell; with PostgreSQL every page reads them afresh) and this store wrote no better record.
    struct Counters {
        std::optional<qint64> changeCount;
        std::optional<LevelCounts> levels;
        QHash<QPair<int, qint64>, Running> runs; // by (level, block); block -1: the level's blocks
    } counters_;
};

} // namespace server
