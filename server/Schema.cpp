// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <span>

namespace server::schema {
namespace {

// rank_buckets and level_totals count the players at each (level, time) and each level, and
// rank_blocks (from version 2) those in each span of 64 time keys at a level, so that a rank or a
// page's starting point sums a few dozen counters instead of counting the board. Triggers keep
// them exact inside the statement that changes players. Each change of a counter is written once
// here and put together into both dialects' triggers. Concurrent instances lock counter rows in
// one global order (buckets from worse to better record, then blocks the same way, then levels
// upwards), so two uploads never wait on each other in a cycle.
struct Counter {
    const char* add;    // the NEW row counted
    const char* remove; // the OLD row no longer counted
};
constexpr Counter kBucket = {
    "INSERT INTO rank_buckets(level, time_key, n) VALUES (NEW.level, NEW.time_key, 1)"
    " ON CONFLICT (level, time_key) DO UPDATE SET n = rank_buckets.n + 1;",
    "UPDATE rank_buckets SET n = n - 1 WHERE level = OLD.level AND time_key = OLD.time_key;"};
constexpr Counter kBlock = {
    "INSERT INTO rank_blocks(level, block, n) VALUES (NEW.level, NEW.time_key / 64, 1)"
    " ON CONFLICT (level, block) DO UPDATE SET n = rank_blocks.n + 1;",
    "UPDATE rank_blocks SET n = n - 1 WHERE level = OLD.level AND block = OLD.time_key / 64;"};
constexpr Counter kLevel = {"INSERT INTO level_totals(level, n) VALUES (NEW.level, 1)"
                            " ON CONFLICT (level) DO UPDATE SET n = level_totals.n + 1;",
                            "UPDATE level_totals SET n = n - 1 WHERE level = OLD.level;"};

const char* const kTables[] = {
    "CREATE TABLE players(uid INTEGER NOT NULL, nickname TEXT NOT NULL, level INTEGER NOT NULL,"
    " mintime INTEGER NOT NULL, time_key INTEGER NOT NULL, updated_at BIGINT NOT NULL,"
    " PRIMARY KEY (uid, nickname))",
    "CREATE INDEX players_board ON players(level DESC, time_key, uid, nickname)",
    "CREATE TABLE rank_buckets(level INTEGER NOT NULL, time_key INTEGER NOT NULL, n INTEGER NOT NULL,"
    " PRIMARY KEY (level, time_key))",
    "CREATE TABLE level_totals(level INTEGER PRIMARY KEY, n INTEGER NOT NULL)",
};

QString sqliteTrigger(const char* name, const char* event, std::initializer_list<const char*> changes,
                      const char* when = nullptr) {
    QString sql = QStringLiteral("CREATE TRIGGER %1 AFTER %2 ON players")
                      .arg(QLatin1String(name), QLatin1String(event));
    if (when) sql += QStringLiteral(" WHEN ") + QLatin1String(when);
    sql += QStringLiteral(" BEGIN");
    for (const char* change : changes)
        sql += u' ' + QLatin1String(change);
    return sql + QStringLiteral(" END");
}

// The SQLite counter triggers from version 2 on; a better time at the same level leaves the
// level's total alone (players_level_update counts a change of level).
QStringList sqliteCountTriggers() {
    return {sqliteTrigger("players_count_insert", "INSERT", {kBucket.add, kBlock.add, kLevel.add}),
            sqliteTrigger("players_count_update", "UPDATE OF level, time_key",
                          {kBucket.remove, kBucket.add, kBlock.remove, kBlock.add}),
            sqliteTrigger("players_count_delete", "DELETE", {kBucket.remove, kBlock.remove, kLevel.remove})};
}
const QStringList kDropSqliteCountTriggers = {QStringLiteral("DROP TRIGGER players_count_insert"),
                                              QStringLiteral("DROP TRIGGER players_count_update"),
                                              QStringLiteral("DROP TRIGGER players_count_delete")};

// PostgreSQL keeps the counters in one trigger function; version 2 added the blocks to it.
QString postgresCountFunction(bool blocks) {
    QString body = QStringLiteral("BEGIN\n");
    const Counter* const counters[] = {&kBucket, &kBlock};
    for (const Counter* counter : std::span(counters).first(blocks ? 2 : 1)) {
        body += QStringLiteral("  IF TG_OP IN ('UPDATE', 'DELETE') THEN %1 END IF;\n"
                               "  IF TG_OP IN ('UPDATE', 'INSERT') THEN %2 END IF;\n")
                    .arg(QLatin1String(counter->remove), QLatin1String(counter->add));
    }
    body += QStringLiteral("  IF TG_OP = 'DELETE' THEN %1\n"
                           "  ELSIF TG_OP = 'INSERT' THEN %2\n"
                           "  ELSIF OLD.level <> NEW.level THEN %1 %2\n"
                           "  END IF;\n"
                           "  RETURN NULL;\n"
                           "END\n")
                .arg(QLatin1String(kLevel.remove), QLatin1String(kLevel.add));
    return QStringLiteral(
               "CREATE OR REPLACE FUNCTION sorvika_count_players() RETURNS trigger LANGUAGE plpgsql "
               "AS $fn$\n") +
           body + QStringLiteral("$fn$");
}

// The statements that take a database from `version` - 1 to `version`.
QStringList step(int version, bool pg) {
    QStringList sql;
    switch (version) {
    case 1:
        for (const char* table : kTables)
            sql << QLatin1String(table);
        if (pg) {
            sql << postgresCountFunction(false)
                << QStringLiteral("CREATE TRIGGER players_count AFTER INSERT OR UPDATE OF level, time_key OR "
                                  "DELETE ON players FOR EACH ROW EXECUTE FUNCTION sorvika_count_players()");
        } else {
            sql << sqliteTrigger("players_count_insert", "INSERT", {kBucket.add, kLevel.add})
                << sqliteTrigger("players_count_update", "UPDATE OF level, time_key",
                                 {kBucket.remove, kBucket.add, kLevel.remove, kLevel.add})
                << sqliteTrigger("players_count_delete", "DELETE", {kBucket.remove, kLevel.remove});
        }
        return sql;
    case 2:
        sql << QStringLiteral("CREATE TABLE rank_blocks(level INTEGER NOT NULL, block INTEGER NOT NULL,"
                              " n INTEGER NOT NULL, PRIMARY KEY (level, block))") +
                   (pg ? QString() : QStringLiteral(" WITHOUT ROWID"))
            << QStringLiteral("INSERT INTO rank_blocks(level, block, n) SELECT level, time_key / 64, SUM(n)"
                              " FROM rank_buckets GROUP BY level, time_key / 64");
        if (pg) return sql << postgresCountFunction(true);
        return sql + kDropSqliteCountTriggers + sqliteCountTriggers()
               << sqliteTrigger("players_level_update", "UPDATE OF level", {kLevel.remove, kLevel.add},
                                "OLD.level <> NEW.level");
    case 3:
        // SQLite: the bucket counters hold their count in the key's own row (no rowid table beside
        // the key), so a walk over them reads one index; their triggers go while the table is
        // rebuilt. PostgreSQL reads its counters from an index of its own already.
        if (pg) return sql;
        return kDropSqliteCountTriggers +
               QStringList{QStringLiteral(
                               "CREATE TABLE rank_buckets_v3(level INTEGER NOT NULL, time_key INTEGER "
                               "NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (level, time_key)) WITHOUT ROWID"),
                           QStringLiteral("INSERT INTO rank_buckets_v3(level, time_key, n)"
                                          " SELECT level, time_key, n FROM rank_buckets WHERE n <> 0"),
                           QStringLiteral("DROP TABLE rank_buckets"),
                           QStringLiteral("ALTER TABLE rank_buckets_v3 RENAME TO rank_buckets")} +
               sqliteCountTriggers();
    case 4:
        // An upload's transaction names the moment after which it may no longer commit, on the
        // database's own clock; checked when it commits (a deferred trigger runs inside COMMIT), so
        // a COMMIT that reaches a database stalled past the moment its client was answered 503
        // rolls back instead. Writers that name no moment (an operator's psql) are not checked.
        // SQLite checks it in-process (ScoreStore's commit hook).
        if (!pg) return sql;
        return {
            QStringLiteral(
                "CREATE FUNCTION sorvika_commit_by() RETURNS trigger LANGUAGE plpgsql AS $fn$\n"
                "BEGIN\n"
                "  IF COALESCE(current_setting('sorvika.commit_by', true), '') <> ''\n"
                "     AND extract(epoch FROM clock_timestamp()) * 1000"
                " > current_setting('sorvika.commit_by')::float8 THEN\n"
                "    RAISE EXCEPTION 'the upload came too late to be committed' USING ERRCODE = '57014';\n"
                "  END IF;\n"
                "  RETURN NULL;\n"
                "END\n"
                "$fn$"),
            QStringLiteral(
                "CREATE CONSTRAINT TRIGGER players_commit_by AFTER INSERT OR UPDATE ON players"
                " DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION sorvika_commit_by()")};
    default:
        return sql;
    }
}

} // namespace

bool migrate(QSqlDatabase& db, bool pg, QString* error, int upTo) {
    QSqlQuery q(db);
    const auto fail = [&] {
        *error = QStringLiteral("schema: ") + q.lastError().text();
        q.exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    // Instances starting together must not create the same tables twice.
    if (!q.exec(pg ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) return fail();
    if (pg && !q.exec(QStringLiteral("SELECT pg_advisory_xact_lock(736947001)"))) return fail();
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_info(version INTEGER NOT NULL)")))
        return fail();
    if (!q.exec(QStringLiteral("SELECT MAX(version) FROM schema_info")) || !q.next()) return fail();
    const int version = q.value(0).isNull() ? 0 : q.value(0).toInt();
    if (version > kVersion) {
        q.exec(QStringLiteral("ROLLBACK"));
        *error = QStringLiteral("the database has schema version %1, newer than this server's %2")
                     .arg(version)
                     .arg(kVersion);
        return false;
    }
    for (int next = version + 1; next <= upTo; ++next) {
        for (const QString& sql : step(next, pg)) {
            if (!q.exec(sql)) return fail();
        }
        if (!q.exec(QStringLiteral("INSERT INTO schema_info(version) VALUES (%1)").arg(next))) return fail();
    }
    if (!q.exec(QStringLiteral("COMMIT"))) return fail();
    return true;
}

} // namespace server::schema
