// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A direct look at the game server's store, for the server's own tests.
#include <QSet>
#include <QSqlDatabase>
#include <QString>

#include <optional>

// The database the suite runs against: SORVIKA_TEST_DB (a postgresql:// URL) or a fresh SQLite file.
struct TestDb {
    QString location; // for --db
    QSqlDatabase connection;
    bool open(const QString& location, QString* error);
    int playerCount();
    std::optional<QSet<int>> storedUids(); // nullopt when the query failed
    void clear();
};
