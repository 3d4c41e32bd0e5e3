// SPDX-License-Identifier: GPL-3.0-or-later
// Random play in the window: presses of every kind anywhere on the board image, with candidate
// toggles, hints and new games in between. After every event the board is painted on the screen
// and the grid must be sound.
#include "PlayKit.h"

#include <QApplication>
#include <QElapsedTimer>

#include <random>

using namespace play;

namespace {

// The grid's own rules, the givens of the line that panel 2 names, and marks that a fresh
// FindConflicts would set. Returns the first broken rule, empty when all hold.
QString brokenRule(const TSD& g, std::string_view line) {
    auto where = [](int x, int y) { return QStringLiteral("(%1,%2) ").arg(x).arg(y); };
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y) {
            const TCell& c = g.Cells[x][y];
            const int given = line[size_t(9 * y + x)] - '0';
            if (c.Given != given)
                return where(x, y) + QStringLiteral("given %1, loaded %2").arg(c.Given).arg(given);
            if (given != 0 && c.Value != given)
                return where(x, y) + QStringLiteral("given %1 overwritten by %2").arg(given).arg(c.Value);
            if (c.Value < 0 || c.Value > 9) return where(x, y) + QStringLiteral("value %1").arg(c.Value);
            for (int k = 1; k <= 9; ++k) {
                const int slot = c.Candidates[k];
                if (slot != 0 && slot != k)
                    return where(x, y) + QStringLiteral("slot %1 holds %2").arg(k).arg(slot);
                if (slot == 0) continue;
                if (c.Value != 0) return where(x, y) + QStringLiteral("filled cell with open slot %1").arg(k);
                for (int i = 0; i < 9; ++i)
                    if (g.Cells[i][y].Value == k || g.Cells[x][i].Value == k)
                        return where(x, y) + QStringLiteral("slot %1 open beside a %1").arg(k);
                const int bx = 3 * (x / 3), by = 3 * (y / 3);
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        if (g.Cells[bx + i][by + j].Value == k)
                            return where(x, y) + QStringLiteral("slot %1 open in a box with %1").arg(k);
            }
        }
    TSD fresh = g;
    fresh.FindConflicts();
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y)
            if (fresh.Cells[x][y].Conflict != g.Cells[x][y].Conflict)
                return where(x, y) + QStringLiteral("conflict mark %1, fresh %2")
                                         .arg(g.Cells[x][y].Conflict)
                                         .arg(fresh.Cells[x][y].Conflict);
    return {};
}

} // namespace

class TstPlayStress : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void twentyThousandRandomPresses() {
        Window w;
        TForm1& f = *w;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        PaintCounter board(f.Image1);
        std::mt19937 rng(20240605u);
        auto below = [&](int n) { return int(rng() % unsigned(n)); };
        f.btnStart->click();
        int id = shownId(f);
        QVERIFY(id >= 0);
        f.Timer2Timer(); // the hint button from here on
        int placed = 0, solves = 0, games = 1, hints = 0;
        QElapsedTimer clock;
        clock.start();
        for (int event = 0; event < 20000; ++event) {
            const int r = below(1000);
            QString what;
            if (r < 4) {
                f.CheckBox1->click();
                what = QStringLiteral("candidate box");
            } else if (r < 8) {
                f.BtnAuto2->click();
                ++hints;
                what = QStringLiteral("hint");
            } else if (r < 10) {
                f.btnStart->click(); // an abandon question is answered OK
                ++games;
                what = QStringLiteral("new game");
            } else if (r < 14) {
                f.Timer1Timer();
                what = QStringLiteral("tick");
            } else {
                // Half of the left presses with the picker open go into it, so that digits get placed.
                QPoint at(below(537), below(557));
                if (f.pickerOpen() && below(2) == 0) at = f.pickerCorner() + QPoint(below(120), below(120));
                if (at.isNull()) at = QPoint(1, 0); // a null point would mean the widget's centre
                const int b = below(20);
                const Qt::MouseButton button = b < 9     ? Qt::LeftButton
                                               : b < 18  ? Qt::RightButton
                                               : b == 18 ? Qt::MiddleButton
                                                         : Qt::BackButton;
                const Qt::KeyboardModifiers mods = below(10) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
                const int before = f.grid().CountEmpty();
                if (below(25) == 0) {
                    QTest::mousePress(f.Image1, button, mods, at);
                    QTest::mouseRelease(f.Image1, button, mods, at);
                    QTest::mouseDClick(f.Image1, button, mods, at);
                    QTest::mouseRelease(f.Image1, button, mods, at);
                } else {
                    QTest::mouseClick(f.Image1, button, mods, at);
                }
                placed += f.grid().CountEmpty() < before;
                what = QStringLiteral("button %1 at (%2,%3)").arg(int(button)).arg(at.x()).arg(at.y());
            }
            QApplication::processEvents(); // the repaint the event asked for, if any
            if (const int shown = shownId(f); shown >= 0)
                id = shown; // a level-up puts the level's name there until the next game
            const QString broken = brokenRule(f.grid(), game::bankLine(id));
            if (!broken.isEmpty())
                QFAIL(qPrintable(QStringLiteral("event %1 (%2): %3").arg(event).arg(what, broken)));
            for (const QString& s : w.dialogs.take())
                solves += s == QStringLiteral("info:恭喜你!解题成功!!!");
        }
        qInfo("20000 events in %lld ms: %d games, %d solves, %d hints pressed, %d presses placed a digit, "
              "%d paints",
              clock.elapsed(), games, solves, hints, placed, board.paints);
        QVERIFY(placed > 100);          // the presses did reach the grid
        QVERIFY(board.paints > placed); // and the board was painted
    }
};

QTEST_MAIN(TstPlayStress)
#include "tst_play_stress.moc"
