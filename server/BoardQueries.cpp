// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/BoardQueries.h"

#include "server/SqliteLink.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#include <array>
#include <utility>

namespace server {
namespace {

// The board index holds nickname and time key: a page reads no table rows. Counter walks stop at
// the counter that reaches past the wanted position: a few dozen rows each.
constexpr std::array<const char*, BoardQueries::QueryCount> kSql = {
    "SELECT level, n FROM level_totals",
    "SELECT block, n FROM rank_blocks WHERE level = ? ORDER BY block",
    "SELECT time_key, n FROM rank_buckets WHERE level = ? AND time_key >= ? AND time_key <= ? ORDER BY "
    "time_key",
    "SELECT nickname, time_key FROM players WHERE level = ? AND time_key >= ?"
    " ORDER BY time_key, uid, nickname LIMIT ? OFFSET ?",
    "WITH blocks AS (SELECT block, n, SUM(n) OVER (ORDER BY block) AS upto FROM rank_blocks WHERE level = ?),"
    " blk AS (SELECT block, upto - n AS before FROM blocks WHERE upto > ? ORDER BY block LIMIT 1),"
    " keys AS (SELECT r.time_key, r.n, blk.before + SUM(r.n) OVER (ORDER BY r.time_key) AS upto FROM blk"
    "  JOIN rank_buckets r ON r.level = ? AND r.time_key BETWEEN blk.block * 64 AND blk.block * 64 + 63),"
    " k AS (SELECT time_key, upto - n AS before FROM keys WHERE upto > ? ORDER BY time_key LIMIT 1)"
    " SELECT k.time_key, k.before, p.nickname, p.time_key FROM k CROSS JOIN LATERAL"
    " (SELECT nickname, time_key FROM players WHERE level = ? AND time_key >= k.time_key"
    "  ORDER BY time_key, uid, nickname LIMIT ? OFFSET ? - k.before) p",
};

// Runs the board reads through SQLite's own interface on the handle it is given; each statement is
// prepared once and reset after every run so the next page reuses it, and this object closes no
// handle, only finalizes its statements.
class SqliteQueries final : public BoardQueries {
public:
    explicit SqliteQueries(sqlite3* db) : db_(db) {}
    // Statements left null because prepareAll stopped early are finalized too; sqlite3_finalize on
    // a null statement does nothing.
    ~SqliteQueries() override {
        for (sqlite3_stmt* s : statements_)
            sqlite3_finalize(s);
        for (sqlite3_stmt* s : {dataVersion_, begin_, end_})
            sqlite3_finalize(s);
    }
    bool prepareAll() {
        // Only the queries before SeekRows are prepared; SeekRows keeps a null slot, and since
        // seeksInOne() stays false here, callers are not meant to run it on SQLite.
        for (int q = 0; q < SeekRows; ++q) { // its counters are read from the cache here
            if (sqlite3_prepare_v3(db_, kSql[q], -1, SQLITE_PREPARE_PERSISTENT, &statements_[q], nullptr) !=
                SQLITE_OK)
                return fail();
        }
        // A failed prepare leaves error_ set from sqlite3_errmsg and the statements made so far
        // for the destructor to finalize.
        for (auto [sql, statement] : {std::pair{"PRAGMA data_version", &dataVersion_}, {"BEGIN", &begin_},
                                      {"COMMIT", &end_}}) {
            if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) != SQLITE_OK)
                return fail();
        }
        return true;
    }
    // A deferred BEGIN: the snapshot is taken by the first read after it (the change count's).
    bool beginRead() override {
        if (!sqlite3_get_autocommit(db_)) return true; // a caller's transaction is already open
        // reading_ records that this object opened the transaction, so endRead commits only its
        // own and never a caller's.
        reading_ = once(begin_);
        return reading_ || fail();
    }
    // A failed COMMIT is not reported; reading_ is cleared either way, so the next beginRead
    // starts fresh.
    void endRead() override {
        if (reading_) once(end_);
        reading_ = false;
    }
    std::optional<qint64> changeCount() override {
        std::optional<qint64> version;
        if (sqlite3_step(dataVersion_) == SQLITE_ROW) version = sqlite3_column_int64(dataVersion_, 0);
        sqlite3_reset(dataVersion_);
        return version;
    }
    // SQLite's parameters are numbered from 1, so the first value binds to index 1. The loop ends
    // on SQLITE_DONE, on an error code, or when `each` returns false, which is counted as success;
    // an error code returns false with error_ set, as with a SQLITE_BUSY step.
    bool run(Query query, std::initializer_list<qint64> params, const RowFn& each) override {
        sqlite3_stmt* s = statements_[query];
        int i = 1;
        for (qint64 p : params)
            sqlite3_bind_int64(s, i++, p);
        const Cursor row{s};
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (!each(row)) {
                rc = SQLITE_DONE;
                break;
            }
        }
        // reset() repeats the step's error, if any; the statement is ready for its next run either way.
        sqlite3_reset(s);
        return rc == SQLITE_DONE || fail();
    }

private:
    // For statements that return no rows (BEGIN, COMMIT): one step and a reset, true only on
    // SQLITE_DONE.
    static bool once(sqlite3_stmt* s) {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        return rc == SQLITE_DONE;
    }
    // A view of the statement's current row. sqlite3_column_text is called before
    // sqlite3_column_bytes so the length is that of the UTF-8 text; a NULL column gives a null
    // pointer and zero bytes, an empty view.
    struct Cursor final : Row {
        explicit Cursor(sqlite3_stmt* s) : s(s) {}
        qint64 integer(int column) const override { return sqlite3_column_int64(s, column); }
        QByteArrayView text(int column) const override {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
            return {bytes, sqlite3_column_bytes(s, column)};
        }
        sqlite3_stmt* s;
    };
    // Copies the connection's latest message and returns false, so a caller can write `return ok
    // || fail();`.
    bool fail() {
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        return false;
    }

    sqlite3* db_;
    // Indexed by Query and value-initialized to null until prepareAll fills them.
    std::array<sqlite3_stmt*, QueryCount> statements_{};
    sqlite3_stmt* dataVersion_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* end_ = nullptr;
    bool reading_ = false;
};

// Every other database goes through Qt SQL, where all five queries are prepared and SeekRows is
// used; beginRead, endRead and changeCount keep the base class's defaults.
class QtQueries final : public BoardQueries {
public:
    bool prepareAll(const QSqlDatabase& db) {
        for (int q = 0; q < QueryCount; ++q) {
            queries_[q] = QSqlQuery(db);
            // Every row is read: one whole result, not PostgreSQL's row-at-a-time mode.
            queries_[q].setForwardOnly(false);
            if (!queries_[q].prepare(QString::fromUtf8(kSql[q]))) {
                error_ = queries_[q].lastError().text();
                return false;
            }
        }
        return true;
    }
    // Qt's positional placeholders start at 0. A value that survives the round trip through int is
    // bound as int: 5 becomes int, while 3000000000 stays qint64. finish() releases the result so
    // the prepared query can be executed again on the next run.
    bool run(Query query, std::initializer_list<qint64> params, const RowFn& each) override {
        QSqlQuery& q = queries_[query];
        int i = 0;
        for (qint64 p : params) // keys are 32-bit columns: bound as such where they fit
            q.bindValue(i++, p == int(p) ? QVariant(int(p)) : QVariant(p));
        if (!q.exec()) {
            error_ = q.lastError().text();
            return false;
        }
        const Current row{q};
        while (q.next() && each(row)) {
        }
        q.finish();
        return true;
    }

private:
    // text() converts the value to UTF-8 into the cursor's own buffer, so the returned view points
    // at storage the cursor holds and not at a temporary.
    struct Current final : Row {
        explicit Current(const QSqlQuery& q) : q(q) {}
        qint64 integer(int column) const override { return q.value(column).toLongLong(); }
        QByteArrayView text(int column) const override {
            utf8 = q.value(column).toString().toUtf8();
            return utf8;
        }
        const QSqlQuery& q;
        mutable QByteArray utf8;
    };
    bool seeksInOne() const override { return true; }
    std::array<QSqlQuery, QueryCount> queries_;
};

} // namespace

// The choice is made by the driver's type. When no SQLite handle comes back, nullptr is returned
// without this function writing *error. Any preparing failure copies the object's error into
// *error, so error must not be null.
std::unique_ptr<BoardQueries> BoardQueries::prepare(const QSqlDatabase& db, QString* error) {
    if (db.driver()->dbmsType() == QSqlDriver::SQLite) {
        sqlite3* handle = sharedSqliteHandle(db, error);
        if (!handle) return nullptr;
        auto queries = std::make_unique<SqliteQueries>(handle);
        if (queries->prepareAll()) return queries;
        *error = queries->error();
        return nullptr;
    }
    auto queries = std::make_unique<QtQueries>();
    if (queries->prepareAll(db)) return queries;
    *error = queries->error();
    return nullptr;
}

} // namespace server
