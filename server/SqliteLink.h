// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>

#include <optional>

struct sqlite3;

namespace server {

// The store drives Qt SQL's SQLite connection with the library's own calls (the commit hook, the
// board's statements). That is sound only while Qt's driver runs on the very library the server
// is linked with: a driver carrying its own copy of SQLite would hand over a handle that another
// copy's code, globals and allocator know nothing of.
struct SqliteBuild {
    QString sourceId; // sqlite_source_id(): the release and its check-in
    QString library;  // the loaded file that holds the code; empty where the system cannot tell
};

SqliteBuild linkedSqlite();
// What the open QSQLITE connection db runs on; nullopt and *error when it cannot be asked.
std::optional<SqliteBuild> driverSqlite(const QSqlDatabase& db, QString* error);
// Empty when both are one library, else the reason the server will not use the connection.
QString sqliteMismatch(const SqliteBuild& linked, const SqliteBuild& driver);

// The open QSQLITE connection's handle, for the library's own calls once the driver is known to
// share the server's library; null and *error otherwise.
sqlite3* sharedSqliteHandle(const QSqlDatabase& db, QString* error);

} // namespace server
