// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>
#include <QString>

// The store's tables and their history, for SQLite and PostgreSQL.
namespace server::schema {

inline constexpr int kVersion = 4;

// Creates the schema or brings it up to `upTo` (the tests make older versions with it), in one
// transaction that instances starting together take in turn. A database newer than this server
// is refused.
bool migrate(QSqlDatabase& db, bool postgres, QString* error, int upTo = kVersion);

} // namespace server::schema
