// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestDb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>

// Picks the driver by the location's prefix: "sqlite:" followed by a file path, or else a URL
// whose host, port (5432 when none is given), user, password and path (without its leading slash)
// fill in a PostgreSQL connection. In both cases the connection is registered under the name
// "test".
bool TestDb::open(const QString& dbLocation, QString* error) {
    location = dbLocation;
    if (location.startsWith("sqlite:")) {
        connection = QSqlDatabase::addDatabase("QSQLITE", "test");
        connection.setDatabaseName(location.mid(7));
        // The timeout is in milliseconds: a query waits up to 5 s for another process's lock
        // before it fails.
        connection.setConnectOptions("QSQLITE_BUSY_TIMEOUT=5000");
    } else {
        const QUrl url(location);
        connection = QSqlDatabase::addDatabase("QPSQL", "test");
        connection.setHostName(url.host());
        connection.setPort(url.port(5432));
        connection.setUserName(url.userName());
        connection.setPassword(url.password());
        connection.setDatabaseName(url.path().mid(1));
    }
    if (!connection.open()) {
        *error = connection.lastError().text();
        return false;
    }
    return true;
}

int TestDb::playerCount() {
    QSqlQuery q(connection);
    // -1 stands for a failed query or an answer with no row, so callers can tell that apart from
    // an empty table.
    if (!q.exec("SELECT COUNT(*) FROM players") || !q.next()) return -1;
    return q.value(0).toInt();
}

std::optional<QSet<int>> TestDb::storedUids() {
    QSqlQuery q(connection);
    if (!q.exec("SELECT uid FROM players")) return std::nullopt;
    QSet<int> uids;
    while (q.next())
        uids.insert(q.value(0).toInt());
    return uids;
}

void TestDb::clear() {
    QSqlQuery q(connection);
    q.exec("DELETE FROM players");
}
