// SPDX-License-Identifier: GPL-3.0-or-later
// The side panel against the real game server: an upload's answer and the leaderboard, its links
// and its fit in the panel.
#include "ServerKit.h"
#include "WebViewKit.h"
#include "online/UploadUrl.h"


#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

// Runs against a real game server started once for all slots; its scores persist between slots, so
// later slots see earlier uploads.
class TestLeaderboard : public PanelFixture {
    Q_OBJECT

    QTemporaryDir dir_;
    // Started in initTestCase on a database in dir_, so each run begins with an empty leaderboard
    // and the first upload ranks first.
    ServerProcess gameServer_;

    QString gameServerHost() const { return QStringLiteral("127.0.0.1:%1").arg(gameServer_.port()); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QString error;
        // The database file sits in the temporary directory, which is removed with the test.
        QVERIFY2(gameServer_.start("sqlite:" + dir_.filePath("scores.sqlite"), {"--rate-limit", "0"}, &error),
                 qPrintable(error));
        QVERIFY(showView());
    }

    void uploadShowsTheRank() {
        const QByteArray name = QByteArray::fromHex("cafdb6c0cde6bcd2d2bbbac5"); // 数独玩家一号, GBK
        // The name goes as GBK bytes; online::uploadUrl builds the address and the server's answer
        // is shown in the panel.
        QVERIFY(navigate(online::uploadUrl(gameServerHost(), signedProfile(name, 3, 245, 4321), 77)));
        const QString text = shownLines(*wb_).join('\n');
        QVERIFY2(text.contains("数独玩家一号，"), qPrintable(text));
        QVERIFY2(text.contains("当前排名：第 1 名"), qPrintable(text));
        // The panel ends on revdata.php with the name sent percent-encoded, its first bytes those
        // of the hex above.
        QVERIFY(wb_->url().toString().startsWith("http://" + gameServerHost() + "/revdata.php?nam=%CA%FD"));
    }

    void leaderboardLinksNavigateThePanel() {
        QVERIFY(navigate(online::uploadUrl(gameServerHost(), signedProfile("player-two", 5, 300, 12), 1)));
        // The upload of the previous slot, at level 3, is also on the server, so the list is of
        // two players.
        QVERIFY(navigate(online::leaderboardUrl(gameServerHost())));
        QVERIFY(shownLines(*wb_).join('\n').contains("player-two"));
        // The click is made inside load, so the test waits for the navigation it starts.
        QVERIFY(load([&] { QVERIFY(clickLink("level=5")); }));
        QCOMPARE(wb_->url().toString(), "http://" + gameServerHost() + "/phb.php?level=5");
        const QString text = shownLines(*wb_).join('\n');
        QVERIFY2(text.contains("共 1 名玩家（5独孤求解）"), qPrintable(text));
        QVERIFY(text.contains("player-two"));
        // The first slot's player uploaded at level 3, so the level 5 list holds only player-two.
        QVERIFY(!text.contains("数独玩家一号"));
        // A link on the game's own site navigates the panel; none may be handed to the desktop.
        QVERIFY(openedExternally_.isEmpty());
    }

    void leaderboardFitsThePanel() {
        // Every column of the widest row stands inside the panel, with room for the scroll bar.
        for (int i = 0; i < 40; ++i) {
            // Two zero-padded digits keep the 40 names the same length, so every row is as wide as
            // the widest.
            const QString name =
                QStringLiteral("长名玩家%1号数独").arg(i, 2, 10, QLatin1Char('0')); // 16 bytes
            QVERIFY(navigate(
                online::uploadUrl(gameServerHost(), signedProfile(gbk(name), 4, 10000 + i, 100 + i), 1)));
        }
        QVERIFY(navigate(online::leaderboardUrl(gameServerHost())));
        // Forty rows overflow downwards, which is why the vertical bar is shown and why its width
        // must still leave the table inside the viewport.
        QVERIFY(wb_->verticalScrollBar()->isVisible());
        QVERIFY(!wb_->horizontalScrollBar()->isVisible());
        // The laid-out document must be no wider than the viewport, the area left beside the
        // scroll bar.
        QVERIFY(wb_->document()->idealWidth() <= wb_->viewport()->width());
        QVERIFY(shownLines(*wb_).join('\n').contains("秒"));
    }
};

int main(int argc, char** argv) {
    return runPanelTests<TestLeaderboard>(argc, argv);
}

#include "tst_leaderboard.moc"
