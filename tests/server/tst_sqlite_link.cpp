// SPDX-License-Identifier: GPL-3.0-or-later
// The store uses Qt's SQLite connection with the library's own calls: it must do so here, where
// the driver runs on the system's library, and refuse where the driver carries a copy of its own.
#include "server/SqliteLink.h"

#include <QSqlDatabase>
#include <QTest>

class TestSqliteLink : public QObject {
    Q_OBJECT
private slots:
    void driverSharesTheLinkedLibrary() {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("link"));
            db.setDatabaseName(QStringLiteral(":memory:"));
            QVERIFY(db.open());
            QString error;
            const std::optional<server::SqliteBuild> driver = server::driverSqlite(db, &error);
            QVERIFY2(driver, qPrintable(error));
            const server::SqliteBuild linked = server::linkedSqlite();
            QCOMPARE(driver->sourceId, linked.sourceId);
#ifdef Q_OS_LINUX
            // Both found the one loaded file, so a false refusal cannot hide behind an empty name.
            QVERIFY(!linked.library.isEmpty());
            QCOMPARE(driver->library, linked.library);
#endif
            QVERIFY2(server::sharedSqliteHandle(db, &error), qPrintable(error));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("link"));
    }

    void mismatch_data() {
        QTest::addColumn<QString>("driverSource");
        QTest::addColumn<QString>("driverLibrary");
        QTest::addColumn<bool>("refused");
        const QString source = QStringLiteral("2022-12-28 14:03:47 abc");
        const QString system = QStringLiteral("/usr/lib/libsqlite3.so.0");
        QTest::newRow("one library") << source << system << false;
        QTest::newRow("a platform that cannot name the file") << source << QString() << false;
        QTest::newRow("another release") << QStringLiteral("2023-03-10 12:13:52 def") << system << true;
        QTest::newRow("the same release, copied into the plugin")
            << source << QStringLiteral("/usr/lib/qt6/plugins/sqldrivers/libqsqlite.so") << true;
    }
    void mismatch() {
        QFETCH(QString, driverSource);
        QFETCH(QString, driverLibrary);
        QFETCH(bool, refused);
        const server::SqliteBuild linked{QStringLiteral("2022-12-28 14:03:47 abc"),
                                         QStringLiteral("/usr/lib/libsqlite3.so.0")};
        const QString reason = server::sqliteMismatch(linked, {driverSource, driverLibrary});
        QCOMPARE(!reason.isEmpty(), refused);
        // The operator learns which two libraries met.
        if (refused) QVERIFY(reason.contains(driverSource) && reason.contains(linked.sourceId));
    }
};

QTEST_GUILESS_MAIN(TestSqliteLink)
#include "tst_sqlite_link.moc"
