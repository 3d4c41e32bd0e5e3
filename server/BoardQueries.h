// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>

namespace server {

// The reads a leaderboard page is made of, each prepared once per database connection. A page is
// a few of them in a row; on SQLite they run through the library's own interface, as the general
// SQL layer cost more per row than the reads themselves.
class BoardQueries {
public:
    enum Query {
        LevelCounts, // level, n
        Blocks,      // block, n; of a level, in order
        Buckets,     // time_key, n; of a level, from one time key to another, in order
        Rows,        // nickname, time_key; of a level from a time key on, with a limit and an offset
        // The page's start and its rows at once where the database sums the counters itself
        // (PostgreSQL: one round trip instead of three): first time key, players at the level ahead
        // of it, then nickname and time_key of each row. Parameters: level, index, level, index,
        // level, limit, index (the index-th player of the level comes first).
        SeekRows,
        QueryCount
    };
    struct Row {
        virtual ~Row() = default;
        virtual qint64 integer(int column) const = 0;
        virtual QByteArrayView text(int column) const = 0; // UTF-8, valid until the next row
    };
    // Called for each row until it returns false.
    using RowFn = std::function<bool(const Row&)>;

    virtual ~BoardQueries() = default;
    // Runs `query` with its parameters bound in order; false with error() set when the database failed.
    virtual bool run(Query query, std::initializer_list<qint64> params, const RowFn& each) = 0;
    // A number that changes whenever another connection has changed the database since the last
    // call (this connection's own writes aside); nullopt when the database cannot tell, or failed.
    virtual std::optional<qint64> changeCount() { return std::nullopt; }
    virtual bool seeksInOne() const { return false; } // whether SeekRows may be run
    // Holds one state of the database for every read until endRead(), so that a page's change
    // count, counters and rows agree (on SQLite also one set of WAL read locks a page instead of one
    // a statement). Nothing to do where each page is a single statement anyway.
    virtual bool beginRead() { return true; }
    virtual void endRead() {}
    QString error() const { return error_; }

    // For the open connection `db`: the SQLite driver's own handle when there is one, else Qt SQL.
    static std::unique_ptr<BoardQueries> prepare(const QSqlDatabase& db, QString* error);

protected:
    QString error_;
};

} // namespace server
