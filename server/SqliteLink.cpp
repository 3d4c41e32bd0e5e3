// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/SqliteLink.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <sqlite3.h>

#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#define SORVIKA_HAS_DLADDR 1
#endif

namespace server {
namespace {

#ifdef SORVIKA_HAS_DLADDR
QString fileHolding(const void* address) {
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname) return {};
    return QString::fromLocal8Bit(info.dli_fname);
}
#endif

} // namespace

SqliteBuild linkedSqlite() {
    SqliteBuild build{QString::fromLatin1(sqlite3_sourceid()), {}};
#ifdef SORVIKA_HAS_DLADDR
    build.library = fileHolding(reinterpret_cast<const void*>(&sqlite3_libversion));
#endif
    return build;
}

std::optional<SqliteBuild> driverSqlite(const QSqlDatabase& db, QString* error) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT sqlite_source_id()")) || !q.next()) {
        *error = QStringLiteral("cannot ask Qt's SQLite driver for its library: ") + q.lastError().text();
        return std::nullopt;
    }
    SqliteBuild build{q.value(0).toString(), {}};
#ifdef SORVIKA_HAS_DLADDR
    // The library as the driver's plugin resolves it: a plugin linked with the system's library
    // finds it among its dependencies; one that carries its own copy keeps that copy's names to
    // itself, so the plugin's own file is what holds the code.
    const QString plugin = fileHolding(db.driver()->metaObject());
    if (!plugin.isEmpty()) {
        build.library = plugin;
        if (void* loaded = dlopen(plugin.toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD)) {
            const QString found = fileHolding(dlsym(loaded, "sqlite3_libversion"));
            if (!found.isEmpty()) build.library = found;
            dlclose(loaded);
        }
    }
#endif
    return build;
}

QString sqliteMismatch(const SqliteBuild& linked, const SqliteBuild& driver) {
    const bool sameLibrary = linked.library.isEmpty() || driver.library.isEmpty() || linked.library == driver.library;
    if (linked.sourceId == driver.sourceId && sameLibrary) return {};
    const auto shown = [](const SqliteBuild& b) {
        return b.library.isEmpty() ? b.sourceId : QStringLiteral("%1 in %2").arg(b.sourceId, b.library);
    };
    return QStringLiteral("Qt's SQLite driver runs on SQLite %1, the server on %2; the server uses the "
                          "driver's connection with its own library, so both must be one library: "
                          "install a QSQLITE plugin built with the system's SQLite (Debian's "
                          "libqt6sql6-sqlite is), or build the server against the library the plugin uses")
        .arg(shown(driver), shown(linked));
}

sqlite3* sharedSqliteHandle(const QSqlDatabase& db, QString* error) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        *error = QStringLiteral("Qt's SQLite driver gives no connection handle");
        return nullptr;
    }
    const std::optional<SqliteBuild> driver = driverSqlite(db, error);
    if (!driver) return nullptr;
    *error = sqliteMismatch(linkedSqlite(), *driver);
    if (!error->isEmpty()) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

} // namespace server
