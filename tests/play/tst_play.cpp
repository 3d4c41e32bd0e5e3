// SPDX-License-Identifier: GPL-3.0-or-later
// Games played in the real window: mouse moves through the picker, the clock, the solve test with
// streak, best time and level-up, the abandon question, and the hint button.
#include "../game/GridCheck.h"
#include "PlayKit.h"

#include "game/GameRules.h"
#include "game/PuzzleLoader.h"
#include "online/CheckValues.h"

#include <QApplication>
#include <QDir>

using namespace play;

namespace {

const QString kCongrats = QStringLiteral("info:恭喜你!解题成功!!!");
const QString kLevelUp = QStringLiteral("info:升级!");

// Two givens only: (2, 0) = 3 and (4, 4) = 9, so the top-left cell has every candidate open but 3
// and the bottom-right one has all nine.
std::string sparsePuzzle() {
    std::string s(81, '0');
    s[2] = '3';
    s[40] = '9';
    return s;
}

// The pattern solution with only the top-left cell (its digit 5) left open.
std::string oneHole() {
    std::string s = patternSolution();
    s[0] = '0';
    return s;
}

struct Press {
    char kind = 'L'; // L, R, M(iddle) button click; D double click; T toggle the candidates box
    QPoint at;
    Qt::KeyboardModifiers mods = {};
};

void press(TForm1& f, const Press& p) {
    switch (p.kind) {
    case 'L':
        QTest::mouseClick(f.Image1, Qt::LeftButton, p.mods, p.at);
        break;
    case 'R':
        QTest::mouseClick(f.Image1, Qt::RightButton, p.mods, p.at);
        break;
    case 'M':
        QTest::mouseClick(f.Image1, Qt::MiddleButton, p.mods, p.at);
        break;
    case 'D': // what the platform sends for a double click
        QTest::mousePress(f.Image1, Qt::LeftButton, p.mods, p.at);
        QTest::mouseRelease(f.Image1, Qt::LeftButton, p.mods, p.at);
        QTest::mouseDClick(f.Image1, Qt::LeftButton, p.mods, p.at);
        QTest::mouseRelease(f.Image1, Qt::LeftButton, p.mods, p.at);
        break;
    case 'T':
        f.CheckBox1->click();
        break;
    }
}

void compareGrids(const TSD& actual, const TSD& expected) {
    const QString diff = gridDifference(actual, expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Passes every box on to the scripted answers and runs onError while an error box is "open".
struct ErrorWatch final : IDialogs {
    explicit ErrorWatch(ScriptedDialogs& inner) : inner(inner) {}
    void information(QWidget* p, const QString& text, BoxPlacement where) override {
        inner.information(p, text, where);
    }
    bool confirmAbandon(QWidget* p) override { return inner.confirmAbandon(p); }
    void error(QWidget* p, const QString& text) override {
        inner.error(p, text);
        if (onError) onError();
    }
    int showModal(QDialog* d) override { return inner.showModal(d); }
    ScriptedDialogs& inner;
    std::function<void()> onError;
};

} // namespace

Q_DECLARE_METATYPE(Press)

class TstPlay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // Three games at level 1, each played to the end with the picker: streak, best time, check
    // values and the level-up, in memory, in the file and in the window.
    void threeGamesByMouseRaiseTheLevel() {
        Window w;
        TForm1& f = *w;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        const int ticks[] = {7, 7, 6}; // first best, equal (no new best), one less (new best)
        // The saves of each game in their order, as "streak best level" of the record written.
        const QStringList saves[] = {{"1 -1 1", "1 7 1"}, {"2 7 1"}, {"3 7 1", "3 6 1", "0 6 2"}};
        for (int game = 0; game < 3; ++game) {
            const qsizetype savesBefore = w.store->saves.size();
            f.btnStart->click();
            QVERIFY(f.Timer1->isActive());
            const int id = shownId(f);
            QVERIFY2(id >= 0 && id < 100, qPrintable(f.StatusBar1->panelText(2)));
            const std::string line(game::bankLine(id));
            QCOMPARE(f.grid().valuesLine(), line);
            for (int t = 0; t < ticks[game]; ++t)
                f.Timer1Timer();

            // What the file holds while each notice is open.
            QList<TProfile> atNotice;
            w.dialogs.onInformation = [&] { atNotice << w.saved(); };
            const std::string solution = solutionOf(line);
            solveByMouse(f, solution);
            w.dialogs.onInformation = nullptr;

            QCOMPARE(f.grid().valuesLine(), solution);
            QCOMPARE(w.savesFrom(savesBefore), saves[game]);
            QVERIFY(!f.Timer1->isActive());
            TSD solved = f.grid();
            QCOMPARE(solved.FindConflicts(), 0);
            const TProfile p = w.saved();
            QCOMPARE(p, f.profile());
            if (game < 2) {
                QCOMPARE(w.dialogs.take(), QStringList{kCongrats});
                QCOMPARE(p.Streak, game + 1);
                QCOMPARE(p.Level, 1);
                QCOMPARE(p.MinTime, 7);
                QCOMPARE(f.edMinTime->text(), QStringLiteral("7秒"));
                QCOMPARE(f.StatusBar1->panelText(2), QStringLiteral("ID:%1").arg(id));
            } else {
                QCOMPARE(w.dialogs.take(), (QStringList{kCongrats, kLevelUp}));
                QCOMPARE(p.Level, 2);
                QCOMPARE(p.Streak, 0);
                QCOMPARE(p.MinTime, 6);
                QCOMPARE(f.edMinTime->text(), QStringLiteral("6秒"));
                QCOMPARE(f.StatusBar1->panelText(2), QStringLiteral("中级"));
                QCOMPARE(f.edLevel->text(), QStringLiteral("初入奇门"));
                // The level-up came after the congratulation, with streak and best time saved.
                QCOMPARE(atNotice.size(), 2);
                QCOMPARE(atNotice[0].Level, 1);
                QCOMPARE(atNotice[0].Streak, 3);
                QCOMPARE(atNotice[0].MinTime, 6);
                QCOMPARE(atNotice[1].Level, 2);
                QCOMPARE(atNotice[1].Streak, 0);
            }
            if (game < 2) {
                QCOMPARE(atNotice.size(), 1);
                QCOMPARE(atNotice[0].Streak, game + 1);
            }
            // Check values follow the best time alone: computed for level 1 and kept by the level-up.
            QCOMPARE(p.Abc1, online::checkValue1(1, p.MinTime));
            QCOMPARE(p.Abc2, online::checkValue2(p.MinTime));
        }
        QVERIFY(online::checkValue1(2, 6) != online::checkValue1(1, 6));
    }

    // At the top level the streak keeps growing and no level-up notice comes.
    void topLevelKeepsCounting() {
        TProfile start = Window::defaultProfile();
        start.Level = 5;
        start.Streak = 3;
        Window w(start);
        TForm1& f = *w;
        f.btnStart->click();
        const int id = shownId(f);
        QVERIFY(id >= 400 && id < 500);
        solveByMouse(f, solutionOf(game::bankLine(id)));
        QCOMPARE(w.dialogs.take(), QStringList{kCongrats});
        QCOMPARE(w.saved().Streak, 4);
        QCOMPARE(w.saved().Level, 5);
        QCOMPARE(f.StatusBar1->panelText(2), QStringLiteral("ID:%1").arg(id));
    }

    void bestTime_data() {
        QTest::addColumn<int>("minTime");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("newBest");
        QTest::addColumn<QString>("box"); // the best-time box afterwards
        QTest::newRow("first solve, however slow") << -1 << 3000 << true << "3000秒";
        // The clock counts a solve from its first tick on; a stored 0 s is no time it counted.
        QTest::newRow("a solve before the first tick sets no best") << -1 << 0 << false << "***";
        QTest::newRow("equal time") << 30 << 30 << false << "30秒";
        QTest::newRow("one second less") << 30 << 29 << true << "29秒";
        QTest::newRow("one second more") << 30 << 31 << false << "30秒";
        QTest::newRow("a stored 0 s is replaced") << 0 << 5 << true << "5秒";
    }

    void bestTime() {
        QFETCH(int, minTime);
        QFETCH(int, ticks);
        QFETCH(bool, newBest);
        QFETCH(QString, box);
        TProfile start = Window::defaultProfile();
        start.MinTime = minTime;
        start.Abc1 = 111;
        start.Abc2 = 222;
        Window w(start);
        TForm1& f = *w;
        f.btnStart->click();
        for (int t = 0; t < ticks; ++t)
            f.Timer1Timer();
        solveByMouse(f, solutionOf(game::bankLine(shownId(f))));
        QVERIFY(!f.Timer1->isActive());
        const TProfile p = w.saved();
        QCOMPARE(p.Streak, 1);
        if (newBest) {
            QCOMPARE(p.MinTime, ticks);
            QCOMPARE(p.Abc1, online::checkValue1(1, ticks));
            QCOMPARE(p.Abc2, online::checkValue2(ticks));
        } else {
            QCOMPARE(p.MinTime, minTime);
            QCOMPARE(p.Abc1, 111);
            QCOMPARE(p.Abc2, 222);
        }
        QCOMPARE(f.edMinTime->text(), box);
    }

    // Panel 1 and the label show the one count of ticks; a new game keeps both until its first tick.
    void clockPanels() {
        Window w;
        TForm1& f = *w;
        QCOMPARE(f.StatusBar1->panelText(2), QStringLiteral("初级"));
        f.btnStart->click();
        QVERIFY(shownId(f) >= 0); // the ID replaced the level's name
        QCOMPARE(f.StatusBar1->panelText(1), QString());
        for (int t = 1; t <= 3; ++t) {
            f.Timer1Timer();
            QCOMPARE(f.StatusBar1->panelText(1), QString::number(t));
            QCOMPARE(f.elapsed(), t);
        }
        const QString clock = f.lblTime->text();
        QCOMPARE(clock, QStringLiteral("00:00:03"));
        solveByMouse(f, solutionOf(game::bankLine(shownId(f))));
        w.dialogs.take();
        f.btnStart->click(); // idle: no question, streak kept
        QVERIFY(w.dialogs.shown.isEmpty());
        QCOMPARE(w.saved().Streak, 1);
        QCOMPARE(f.StatusBar1->panelText(1), QStringLiteral("3"));
        QCOMPARE(f.lblTime->text(), clock);
        QCOMPARE(f.elapsed(), 0);
        f.Timer1Timer();
        QCOMPARE(f.StatusBar1->panelText(1), QStringLiteral("1"));
        QCOMPARE(f.lblTime->text(), QStringLiteral("00:00:01"));
    }

    // The count and the label agree at every tick, however early the ticks come: here they come
    // with no time passing at all, the earliest a timer can fire. The timer is a precise one.
    void clockLabelAgreesWithTheCountAtEveryTick() {
        Window w;
        TForm1& f = *w;
        QCOMPARE(f.Timer1->timerType(), Qt::PreciseTimer);
        f.btnStart->click();
        for (int t = 1; t <= 91; ++t) {
            f.Timer1Timer();
            const QString pair = f.StatusBar1->panelText(1) + QLatin1Char(' ') + f.lblTime->text();
            QCOMPARE(pair, QStringLiteral("%1 %2").arg(t).arg(game::clockText(t)));
        }
        QCOMPARE(f.lblTime->text(), QStringLiteral("00:01:31"));
        // The best time is that count as well.
        solveByMouse(f, solutionOf(game::bankLine(shownId(f))));
        QCOMPARE(w.saved().MinTime, 91);
        QCOMPARE(f.edMinTime->text(), QStringLiteral("91秒"));
        QCOMPARE(f.lblTime->text(), QStringLiteral("00:01:31"));
    }

    void abandonCancelKeepsTheGame() {
        TProfile start = Window::defaultProfile();
        start.Streak = 1;
        Window w(start);
        TForm1& f = *w;
        f.btnStart->click();
        const int id = shownId(f);
        const std::string solution = solutionOf(game::bankLine(id));
        const int hole = int(f.grid().valuesLine().find('0'));
        pickDigit(f, hole % 9, hole / 9, solution[size_t(hole)] - '0');
        const std::string before = f.grid().valuesLine();
        for (int t = 0; t < 3; ++t)
            f.Timer1Timer();

        w.dialogs.abandonAnswers = {false};
        f.btnStart->click();
        QCOMPARE(w.dialogs.take(), QStringList{QStringLiteral("abandon:Cancel")});
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(shownId(f), id);
        QCOMPARE(f.grid().valuesLine(), before);
        QCOMPARE(w.saved().Streak, 1);
        QCOMPARE(f.elapsed(), 3);
        f.Timer1Timer();
        QCOMPARE(f.elapsed(), 4);
        QCOMPARE(f.StatusBar1->panelText(1), QStringLiteral("4"));
        // And the game can still be played to its end.
        solveByMouse(f, solution);
        QCOMPARE(w.saved().Streak, 2);
    }

    void abandonOkResetsTheStreak() {
        TProfile start = Window::defaultProfile();
        start.Streak = 2;
        Window w(start);
        TForm1& f = *w;
        f.btnStart->click();
        f.Timer1Timer();

        f.btnStart->click();
        QCOMPARE(w.dialogs.take(), QStringList{QStringLiteral("abandon:OK")});
        QCOMPARE(w.savesFrom(), QStringList{QStringLiteral("0 -1 1")});
        QCOMPARE(w.saved().Streak, 0);
        const int id = shownId(f);
        QVERIFY(id >= 0 && id < 100);
        QCOMPARE(f.grid().valuesLine(), std::string(game::bankLine(id)));
        QVERIFY(f.Timer1->isActive());
        QCOMPARE(f.elapsed(), 0);
    }

    // The save of the reset streak comes before the new ID: a save that fails is reported while
    // panel 2 still shows the abandoned puzzle's ID.
    void abandonSavesBeforeTheNewIdShows() {
        TProfile start = Window::defaultProfile();
        start.Streak = 1;
        ScriptedDialogs answers;
        ErrorWatch watch(answers);
        Window w(start, &watch);
        TForm1& f = *w;
        f.btnStart->click();
        const QString firstId = f.StatusBar1->panelText(2);
        QVERIFY(QFile::remove(w.path()));
        QVERIFY(QDir().mkdir(w.path())); // the next save cannot replace a folder
        QStringList seen;
        watch.onError = [&] {
            seen << QStringLiteral("%1 streak %2").arg(f.StatusBar1->panelText(2)).arg(f.profile().Streak);
        };
        f.btnStart->click();
        QCOMPARE(seen, QStringList{firstId + QStringLiteral(" streak 0")});
        QCOMPARE(answers.shown.size(), 2);
        QCOMPARE(answers.shown[0], QStringLiteral("abandon:OK"));
        QVERIFY(answers.shown[1].startsWith(QLatin1String("error:")));
        QVERIFY(shownId(f) >= 0);
        QVERIFY(f.Timer1->isActive());
    }

    // Closing asks only while a game runs; OK abandons it like the start button does.
    void closing_data() {
        QTest::addColumn<QString>("state"); // idle, running, solved
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<int>("streak");
        QTest::newRow("idle at start") << "idle" << true << true << QStringList{} << 1;
        QTest::newRow("idle after a solve") << "solved" << true << true << QStringList{} << 2;
        QTest::newRow("running, Cancel") << "running" << false << false << QStringList{"abandon:Cancel"} << 1;
        QTest::newRow("running, OK") << "running" << true << true << QStringList{"abandon:OK"} << 0;
    }

    void closing() {
        QFETCH(QString, state);
        QFETCH(bool, answer);
        QFETCH(bool, closes);
        QFETCH(QStringList, shown);
        QFETCH(int, streak);
        TProfile start = Window::defaultProfile();
        start.Streak = 1;
        Window w(start);
        TForm1& f = *w;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        if (state != QLatin1String("idle")) f.btnStart->click();
        if (state == QLatin1String("solved")) {
            solveByMouse(f, solutionOf(game::bankLine(shownId(f))));
            w.dialogs.take();
        }
        const QByteArray fileBefore = w.fileBytes();
        const qsizetype savesBefore = w.store->saves.size();
        w.dialogs.abandonAnswers = {answer};
        QCOMPARE(f.close(), closes);
        QCOMPARE(w.dialogs.take(), shown);
        QCOMPARE(f.isVisible(), !closes);
        QCOMPARE(w.saved().Streak, streak);
        // Only giving up a running game saves, once; closing idle writes nothing.
        QCOMPARE(w.store->saves.size() - savesBefore, shown == QStringList{"abandon:OK"} ? 1 : 0);
        if (shown.isEmpty()) QCOMPARE(w.fileBytes(), fileBefore);
        if (!closes) {
            QVERIFY(f.Timer1->isActive());
            pickDigit(f, 0, 0, 1); // the game goes on
        }
    }

    // The board shows the session's streak as soon as it changes: the solve's new mark, or the one
    // mark of a streak of 0 after a level-up.
    void streakMarksFollowTheSolve_data() {
        QTest::addColumn<int>("streak"); // before the solve
        QTest::addColumn<int>("marks");  // shown after it
        QTest::newRow("second solve in a row") << 1 << 3;
        QTest::newRow("third: level-up, streak 0") << 2 << 1;
    }
    void streakMarksFollowTheSolve() {
        QFETCH(int, streak);
        QFETCH(int, marks);
        TProfile start = Window::defaultProfile();
        start.Streak = streak;
        Window w(start);
        TForm1& f = *w;
        f.LoadPuzzle(QString::fromStdString(oneHole()));
        pickDigit(f, 0, 0, 5);
        QVERIFY(!f.Timer1->isActive());
        const QImage board = shownBoard(f);
        const QRgb star = f.Image4->picture().pixel(7, 7);
        for (int k = 0; k < 6; ++k)
            QCOMPARE(board.pixel(400 + 24 * k + 7, 507) == star, k < marks);
    }

    // The solve test belongs to a running game: repaints of a solved board count nothing again.
    void candidateBoxOnASolvedBoardCountsNothing() {
        TProfile start = Window::defaultProfile();
        start.Streak = 1;
        Window w(start);
        TForm1& f = *w;
        f.btnStart->click();
        solveByMouse(f, solutionOf(game::bankLine(shownId(f))));
        QCOMPARE(w.dialogs.take(), QStringList{kCongrats});
        const QByteArray file = w.fileBytes();
        const QStringList saves = w.savesFrom();
        for (int i = 0; i < 4; ++i)
            f.CheckBox1->click();
        QVERIFY(w.dialogs.shown.isEmpty());
        QCOMPARE(w.savesFrom(), saves);
        QCOMPARE(w.fileBytes(), file);
        QCOMPARE(f.profile().Streak, 2);
        QCOMPARE(f.profile().Level, 1);
    }

    // ---- The picker and the candidates, as presses and the grid changes they make. ----

    // The window's wiring of presses, a few each: the rules of play are the session's (tst_game),
    // the pixels' boundaries the hit tests' (tst_board).
    void presses_data() {
        QTest::addColumn<QList<Press>>("presses");
        QTest::addColumn<QStringList>("moves"); // as gridAfter reads them
        QTest::addColumn<bool>("pickerOpen");
        auto L = [](int x, int y, Qt::KeyboardModifiers m = {}) { return Press{'L', {x, y}, m}; };
        auto R = [](int x, int y) { return Press{'R', {x, y}}; };
        auto M = [](int x, int y) { return Press{'M', {x, y}}; };
        auto D = [](int x, int y) { return Press{'D', {x, y}}; };
        const Press T{'T', {}};
        using PL = QList<Press>;
        using ML = QStringList;
        // A press at (65, 65) is cell (0, 0) and puts the picker's corner at (15, 15).
        QTest::newRow("picker middle picks 5") << PL{L(65, 65), L(75, 75)} << ML{"P 0 0 5"} << false;
        // (40, 40) puts the corner at (-10, -10): the image's own corner is in the digit-1 cell.
        // (0, 0) cannot be sent: the test library takes a null point for the widget's centre.
        QTest::newRow("picker hanging off top-left, 1 at the image corner")
            << PL{L(40, 40), L(1, 1)} << ML{"P 0 0 1"} << false;
        QTest::newRow("double click places 5") << PL{D(65, 65)} << ML{"P 0 0 5"} << false;
        QTest::newRow("modifiers count like any press")
            << PL{L(65, 65, Qt::ShiftModifier), L(75, 75, Qt::ControlModifier)} << ML{"P 0 0 5"} << false;
        QTest::newRow("middle button picks nothing") << PL{L(65, 65), M(75, 75)} << ML{} << true;
        QTest::newRow("right on another free cell only closes")
            << PL{L(65, 65), R(465, 465)} << ML{} << false;
        QTest::newRow("strike dx 25, dy 25 -> 5") << PL{T, R(65, 65)} << ML{"S 0 0 5"} << false;
        QTest::newRow("right on a player's digit, candidates shown")
            << PL{L(65, 65), L(15, 15), T, R(65, 65)} << ML{"P 0 0 1", "C 0 0", "S 0 0 5"} << false;
        // The repaint painted over the picker and closed it: the next press opens a new one on
        // cell (7, 7) instead of placing 1 into (8, 8).
        QTest::newRow("repaint closes the picker") << PL{L(465, 465), T, L(420, 420)} << ML{} << true;
    }

    void presses() {
        QFETCH(QList<Press>, presses);
        QFETCH(QStringList, moves);
        QFETCH(bool, pickerOpen);
        Window w;
        TForm1& f = *w;
        const std::string puzzle = sparsePuzzle();
        f.LoadPuzzle(QString::fromStdString(puzzle));
        QVERIFY(f.Timer1->isActive());
        for (const Press& p : presses)
            press(f, p);
        QCOMPARE(f.pickerOpen(), pickerOpen);
        compareGrids(f.grid(), gridAfter(puzzle, moves));
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    // The picker's pixels: shown where it lies on the image, and the board put back when it closes.
    void pickerPixels_data() {
        QTest::addColumn<QPoint>("at");
        QTest::newRow("middle of the board") << QPoint(215, 265);
        QTest::newRow("first cell, hanging off top-left") << QPoint(40, 40);
        QTest::newRow("last cell, hanging off bottom-right") << QPoint(489, 489);
    }

    void pickerPixels() {
        QFETCH(QPoint, at);
        Window w;
        TForm1& f = *w;
        f.LoadPuzzle(QString::fromStdString(sparsePuzzle()));
        f.CheckBox1->click(); // candidates make the covered pixels worth restoring
        const QImage before = shownBoard(f);
        leftClick(f, at);
        QVERIFY(f.pickerOpen());
        const QPoint corner = at - QPoint(50, 50);
        QCOMPARE(f.pickerCorner(), corner);
        const QImage now = shownBoard(f);
        const QImage picker = f.Image2->picture().convertToFormat(QImage::Format_RGB32);
        const QRect square(corner, QSize(120, 120));
        for (int y = 0; y < now.height(); ++y)
            for (int x = 0; x < now.width(); ++x) {
                const QRgb want =
                    square.contains(x, y) ? picker.pixel(x - corner.x(), y - corner.y()) : before.pixel(x, y);
                if (now.pixel(x, y) != want) QFAIL(qPrintable(QStringLiteral("pixel (%1,%2)").arg(x).arg(y)));
            }
        rightClick(f, cellCentre(6, 2));
        QVERIFY(!f.pickerOpen());
        QVERIFY(shownBoard(f) == before);
    }

    // A press that changes nothing must not repaint either: a mark scribbled on the surface stays.
    void pressesThatChangeNothingRepaintNothing_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("before the first game") << "idle";
        QTest::newRow("after a solve") << "solved";
        QTest::newRow("right on an empty cell, candidates hidden") << "running";
    }

    void pressesThatChangeNothingRepaintNothing() {
        QFETCH(QString, state);
        Window w;
        TForm1& f = *w;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        if (state == QLatin1String("running")) {
            f.LoadPuzzle(QString::fromStdString(sparsePuzzle()));
        } else if (state == QLatin1String("solved")) {
            f.LoadPuzzle(QString::fromStdString(oneHole()));
            pickDigit(f, 0, 0, 5);
            QVERIFY(!f.Timer1->isActive());
            QCOMPARE(w.dialogs.take(), QStringList{kCongrats});
        }
        if (state != QLatin1String("running"))
            f.CheckBox1->click(); // candidates shown, so that a right press could strike
        const TSD grid = f.grid();
        QApplication::processEvents(); // the paints asked for so far
        PaintCounter board(f.Image1);
        if (state == QLatin1String("running")) {
            rightClick(f, cellCentre(0, 0));
        } else {
            for (const QPoint p : {cellCentre(0, 0), QPoint(40, 40), QPoint(89, 89), cellCentre(4, 4)}) {
                leftClick(f, p);
                leftClick(f, p - QPoint(30, 30));
                rightClick(f, p);
                press(f, Press{'D', p});
            }
        }
        QApplication::processEvents();
        QCOMPARE(board.paints, 0);
        compareGrids(f.grid(), grid);
        QVERIFY(!f.pickerOpen());
        QVERIFY(w.dialogs.shown.isEmpty());
        // A press that does change something is painted, so the count above could have seen one.
        f.CheckBox1->click();
        QTRY_VERIFY(board.paints > 0);
    }

    // ---- The hint button. ----

    void hintMessageComesBeforeTheDigit() {
        Window w;
        TForm1& f = *w;
        f.LoadPuzzle(QString::fromStdString(oneHole()));
        QVERIFY(f.Timer2->isActive());
        QVERIFY(!f.BtnAuto2->isEnabled());
        f.Timer2Timer();
        QVERIFY(!f.Timer2->isActive());
        QVERIFY(f.BtnAuto2->isEnabled());

        QList<int> cornerWhileShown;
        w.dialogs.onInformation = [&] { cornerWhileShown << f.grid().Cells[0][0].Value; };
        QTest::mouseClick(f.BtnAuto2, Qt::LeftButton);
        QCOMPARE(w.dialogs.take(),
                 (QStringList{QStringLiteral("info@screen:在(A,1)的九宫区, 5可以确定!"), kCongrats}));
        QCOMPARE(cornerWhileShown, (QList<int>{0, 5})); // placed only once the message was closed
        QCOMPARE(f.grid().valuesLine(), patternSolution());
        QVERIFY(!f.Timer1->isActive()); // the hint filled the last cell: the game is over
        QCOMPARE(w.saved().Streak, 1);
        QVERIFY(f.Timer2->isActive()); // re-armed after the hint
        f.Timer2Timer();
        QVERIFY(f.BtnAuto2->isEnabled());
    }

    void hintFindsNothing() {
        Window w;
        TForm1& f = *w;
        f.LoadPuzzle(QString(81, QLatin1Char('0'))); // every slot open: no single anywhere
        f.Timer2Timer();
        const TSD grid = f.grid();
        const QImage board = shownBoard(f);
        QTest::mouseClick(f.BtnAuto2, Qt::LeftButton);
        QVERIFY(w.dialogs.shown.isEmpty());
        compareGrids(f.grid(), grid);
        QVERIFY(shownBoard(f) == board);
        QVERIFY(!f.Timer2->isActive());
    }

    // Slots struck by hand count: eight strikes of 1 in the top-left box leave a hidden single.
    void hintFollowsHandStruckSlots() {
        Window w;
        TForm1& f = *w;
        f.LoadPuzzle(QString(81, QLatin1Char('0')));
        f.CheckBox1->click();
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                if (c != 2 || r != 2) rightClick(f, QPoint(40 + 50 * c + 5, 40 + 50 * r + 5));
        f.Timer2Timer();
        QTest::mouseClick(f.BtnAuto2, Qt::LeftButton);
        QCOMPARE(w.dialogs.take(), QStringList{QStringLiteral("info@screen:在(C,3)的九宫区, 1可以确定!")});
        QCOMPARE(f.grid().Cells[2][2].Value, 1);
    }

    void timer2ArmedAtLevelsOneAndTwo_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("armed");
        for (int level = 1; level <= 5; ++level)
            QTest::addRow("level %d", level) << level << (level <= 2);
    }

    void timer2ArmedAtLevelsOneAndTwo() {
        QFETCH(int, level);
        QFETCH(bool, armed);
        TProfile start = Window::defaultProfile();
        start.Level = level;
        Window w(start);
        TForm1& f = *w;
        f.btnStart->click();
        QCOMPARE(f.Timer2->isActive(), armed);
        QVERIFY(!f.BtnAuto2->isEnabled()); // only the timer's tick enables it
        const int id = shownId(f);
        QVERIFY(id >= 100 * (level - 1) && id < 100 * level);
    }

    // Enabled once at level 2, the button stays enabled at level 3, where loading stops Timer2.
    void hintButtonStaysEnabledAfterLevelUp() {
        TProfile start = Window::defaultProfile();
        start.Level = 2;
        Window w(start);
        TForm1& f = *w;
        for (int game = 0; game < 3; ++game) {
            f.btnStart->click();
            if (game == 0) {
                QVERIFY(f.Timer2->isActive());
                f.Timer2Timer();
            }
            solveByMouse(f, solutionOf(game::bankLine(shownId(f))));
        }
        QCOMPARE(w.dialogs.take().last(), kLevelUp);
        QCOMPARE(f.profile().Level, 3);
        QCOMPARE(f.edLevel->text(), QStringLiteral("3奇门九数"));
        f.btnStart->click();
        QVERIFY(!f.Timer2->isActive());
        QVERIFY(f.BtnAuto2->isEnabled());
        f.LoadPuzzle(QString::fromStdString(oneHole()));
        QVERIFY(!f.Timer2->isActive());
        QTest::mouseClick(f.BtnAuto2, Qt::LeftButton);
        QCOMPARE(w.dialogs.take().first(), QStringLiteral("info@screen:在(A,1)的九宫区, 5可以确定!"));
        QVERIFY(f.Timer2->isActive());
    }
};

QTEST_MAIN(TstPlay)
#include "tst_play.moc"
