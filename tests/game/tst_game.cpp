// SPDX-License-Identifier: GPL-3.0-or-later
// The play session without any window: each command of a game as a table of cases, with the
// profile saves it makes in their order.
#include "GridCheck.h"
#include "RecordingStore.h"
#include "game/GameRules.h"
#include "game/Play.h"
#include "game/ProfileCodec.h"
#include "game/PuzzleLoader.h"
#include "online/CheckValues.h"

#include <QList>
#include <QPoint>
#include <QTest>

#include <limits>
#include <string>

using game::BoardPress;
using game::Change;
using game::Play;
using game::Solve;

namespace {

using Button = BoardPress::Button;

// A valid solved grid with 5 in its top-left cell: rows are shifted copies of one band pattern.
std::string patternSolution() {
    std::string s(81, '0');
    for (int i = 0; i < 81; ++i) {
        const int c = i % 9, r = i / 9;
        s[size_t(i)] = char('0' + (3 * (r % 3) + r / 3 + c + 4) % 9 + 1);
    }
    return s;
}

// The pattern solution with the top-left cell (its digit 5) left open.
std::string oneHole() {
    std::string s = patternSolution();
    s[0] = '0';
    return s;
}

// Two givens only: (2, 0) = 3 and (4, 4) = 9.
std::string sparse() {
    std::string s(81, '0');
    s[2] = '3';
    s[40] = '9';
    return s;
}

TProfile player() {
    TProfile p = online::firstStartProfile();
    p.UID = 4321;
    return p;
}

// A session over a stored record; the store logs every record it writes.
struct Session {
    RecordingStore store;
    Play play{store, {online::signBestTime, {}}};
    const TProfile& profile = play.profile();
    const QList<TProfile>& saves = store.saves;

    explicit Session(const TProfile& start = player()) : store(start) {
        play.player().load(online::firstStartProfile());
    }
};

BoardPress left(int col, int row) {
    BoardPress p;
    p.button = Button::Left;
    p.onBoard = true;
    p.col = col;
    p.row = row;
    return p;
}
BoardPress right(int col, int row, int candidate = 5) {
    BoardPress p = left(col, row);
    p.button = Button::Right;
    p.candidate = candidate;
    return p;
}
BoardPress inPicker(int digit) {
    BoardPress p = left(0, 0);
    p.pickerDigit = digit;
    return p;
}
BoardPress offBoard(Button button) {
    BoardPress p;
    p.button = button;
    return p;
}
BoardPress otherButton(int col, int row) {
    BoardPress p = left(col, row);
    p.button = Button::Other;
    return p;
}

} // namespace

Q_DECLARE_METATYPE(BoardPress)
Q_DECLARE_METATYPE(Change)

class TstGame : public QObject {
    Q_OBJECT
private slots:
    // ---- Starting and abandoning. ----

    void start_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("hintDelay");
        for (int level = 1; level <= 5; ++level)
            QTest::addRow("level %d", level) << level << (level <= 2);
    }
    void start() {
        QFETCH(int, level);
        QFETCH(bool, hintDelay);
        TProfile p = player();
        p.Level = level;
        Session s(p);
        QVERIFY(!s.play.running());
        QCOMPARE(s.play.start(oneHole()), (Change{true, false}));
        QCOMPARE(s.play.pressCell(1, 0), Change{}); // a given: nothing opens
        QCOMPARE(s.play.pressCell(0, 0), (Change{false, true}));
        for (int t = 0; t < 5; ++t)
            s.play.tick();
        // The next game clears the old givens, the clock and the picker, and runs.
        QCOMPARE(s.play.start(sparse()), (Change{true, true}));
        QVERIFY(s.play.running());
        QCOMPARE(s.play.elapsed(), 0);
        QVERIFY(!s.play.picker().open);
        QCOMPARE(s.play.hintDelayRunning(), hintDelay);
        QVERIFY(!s.play.hintReady());
        const QString diff = gridDifference(s.play.grid(), gridAfter(sparse(), {}));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QVERIFY(s.saves.isEmpty());
    }

    void abandon_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<int>("streakAfter");
        QTest::addColumn<int>("savesMade");
        QTest::newRow("running: streak 0, saved") << true << 0 << 1;
        QTest::newRow("no game: nothing") << false << 2 << 0;
    }
    void abandon() {
        QFETCH(bool, running);
        QFETCH(int, streakAfter);
        QFETCH(int, savesMade);
        TProfile p = player();
        p.Streak = 2;
        Session s(p);
        if (running) {
            s.play.start(sparse());
            s.play.pressCell(0, 0);
        }
        s.play.abandon();
        QCOMPARE(s.profile.Streak, streakAfter);
        QCOMPARE(s.saves.size(), savesMade);
        if (savesMade) QCOMPARE(s.saves.last().Streak, 0); // saved after the change
        QVERIFY(!s.play.running());
        QVERIFY(!s.play.picker().open);
        QCOMPARE(s.play.tick(), false);
        QCOMPARE(s.play.press(left(1, 1)), Change{});
    }

    // ---- The clock. ----

    // Only a running game counts; the label and the count show the one elapsed value, so that at
    // no tick can "91" stand beside "00:01:30".
    void tick_data() {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("label");
        QTest::newRow("1") << 1 << "00:00:01";
        QTest::newRow("91") << 91 << "00:01:31";
        QTest::newRow("an hour") << 3600 << "01:00:00";
        QTest::newRow("a day and 5 s: hours modulo 24") << 86405 << "00:00:05";
    }
    void tick() {
        QFETCH(int, ticks);
        QFETCH(QString, label);
        Session s;
        QVERIFY(!s.play.tick()); // before the first game
        s.play.start(sparse());
        for (int t = 1; t <= ticks; ++t) {
            QVERIFY(s.play.tick());
            const QString text = game::clockText(s.play.elapsed());
            const int shown =
                text.mid(0, 2).toInt() * 3600 + text.mid(3, 2).toInt() * 60 + text.mid(6, 2).toInt();
            if (s.play.elapsed() != t || shown != t % 86400)
                QFAIL(qPrintable(
                    QStringLiteral("tick %1: count %2, label %3").arg(t).arg(s.play.elapsed()).arg(text)));
        }
        QCOMPARE(game::clockText(s.play.elapsed()), label);
        QVERIFY(s.saves.isEmpty());
    }

    // ---- Presses on the board. ----

    // One press after a setup; what it changed, where the picker is, and the grid.
    void press_data() {
        QTest::addColumn<QString>("setup"); // idle, running, picker (open over (1, 1)), solved
        QTest::addColumn<BoardPress>("press");
        QTest::addColumn<bool>("candidatesShown");
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("pickerOpen");
        QTest::addColumn<QStringList>("moves"); // the grid's moves since the puzzle was loaded
        const Change none, grid{true, false}, picker{false, true}, both{true, true};
        QTest::newRow("left on a free cell opens the picker")
            << "running" << left(0, 0) << false << picker << true << QStringList{};
        QTest::newRow("left on a given opens nothing")
            << "running" << left(2, 0) << false << none << false << QStringList{};
        QTest::newRow("left off the board")
            << "running" << offBoard(Button::Left) << false << none << false << QStringList{};
        QTest::newRow("other button")
            << "running" << otherButton(0, 0) << false << none << false << QStringList{};
        QTest::newRow("before the first game")
            << "idle" << left(0, 0) << false << none << false << QStringList{};
        QTest::newRow("after a solve")
            << "solved" << left(0, 0) << false << none << false << QStringList{"P 0 0 5"};
        QTest::newRow("picker open: its digit 7 is placed")
            << "picker" << inPicker(7) << false << both << false << QStringList{"P 1 1 7"};
        QTest::newRow("picker open: a left press beside it does nothing")
            << "picker" << inPicker(0) << false << none << true << QStringList{};
        QTest::newRow("picker open: right on another free cell only closes")
            << "picker" << right(8, 8) << true << picker << false << QStringList{};
        QTest::newRow("picker open: right on a given leaves it open")
            << "picker" << right(4, 4) << true << none << true << QStringList{};
        QTest::newRow("picker open: right off the board leaves it open")
            << "picker" << offBoard(Button::Right) << true << none << true << QStringList{};
        QTest::newRow("right on a free cell, candidates hidden")
            << "running" << right(0, 0) << false << none << false << QStringList{};
        QTest::newRow("right on a free cell, candidates shown: strikes the one under the pointer")
            << "running" << right(0, 0, 7) << true << grid << false << QStringList{"S 0 0 7"};
        QTest::newRow("right on a given, candidates shown")
            << "running" << right(2, 0, 3) << true << none << false << QStringList{};
        QTest::newRow("right on an empty cell after a solve")
            << "solved" << right(0, 0, 1) << true << none << false << QStringList{"P 0 0 5"};
        QTest::newRow("other button, picker open")
            << "picker" << otherButton(8, 8) << true << none << true << QStringList{};
    }
    void press() {
        QFETCH(QString, setup);
        QFETCH(BoardPress, press);
        QFETCH(bool, candidatesShown);
        QFETCH(Change, change);
        QFETCH(bool, pickerOpen);
        QFETCH(QStringList, moves);
        Session s;
        s.play.showCandidates(candidatesShown);
        const std::string line = setup == u"solved" ? oneHole() : sparse();
        if (setup != u"idle") s.play.start(line);
        if (setup == u"picker") QCOMPARE(s.play.press(left(1, 1)), (Change{false, true}));
        if (setup == u"solved") {
            s.play.pressCell(0, 0);
            s.play.pick(5);
            QVERIFY(s.play.solveTest().solved);
        }
        const TSD before = s.play.grid();
        QCOMPARE(s.play.press(press), change);
        QCOMPARE(s.play.picker().open, pickerOpen);
        if (pickerOpen && setup == u"running") {
            const game::Picker p = s.play.picker();
            QCOMPARE(QPoint(p.col, p.row), QPoint(press.col, press.row));
        }
        const QString diff =
            gridDifference(s.play.grid(), setup == u"idle" ? before : gridAfter(line, moves));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // Picking from the open picker, cell by cell.
    void pick_data() {
        QTest::addColumn<QList<int>>("picks"); // each opens the picker over (0, 0) first; 0: not opened
        QTest::addColumn<Change>("lastChange");
        QTest::addColumn<QStringList>("moves");
        QTest::newRow("1") << QList<int>{1} << Change{true, true} << QStringList{"P 0 0 1"};
        QTest::newRow("9") << QList<int>{9} << Change{true, true} << QStringList{"P 0 0 9"};
        QTest::newRow("the pick replaces the player's digit")
            << QList<int>{1, 9} << Change{true, true} << QStringList{"P 0 0 1", "P 0 0 9"};
        QTest::newRow("a clash is marked") << QList<int>{3} << Change{true, true} << QStringList{"P 0 0 3"};
        QTest::newRow("picker closed: nothing") << QList<int>{-4} << Change{} << QStringList{};
        QTest::newRow("digit 0: nothing") << QList<int>{0} << Change{} << QStringList{};
        QTest::newRow("digit 10: nothing") << QList<int>{10} << Change{} << QStringList{};
    }
    void pick() {
        QFETCH(QList<int>, picks);
        QFETCH(Change, lastChange);
        QFETCH(QStringList, moves);
        Session s;
        s.play.start(sparse());
        Change last;
        for (const int d : picks) {
            if (d >= 0) s.play.pressCell(0, 0);
            last = s.play.pick(d < 0 ? -d : d);
        }
        QCOMPARE(last, lastChange);
        QCOMPARE(s.play.picker().open, lastChange == Change{} && picks.last() >= 0);
        const TSD expected = gridAfter(sparse(), moves);
        const QString diff = gridDifference(s.play.grid(), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        if (QByteArray(QTest::currentDataTag()) == "a clash is marked") {
            QVERIFY(s.play.grid().Cells[0][0].Conflict > 0);
            QVERIFY(s.play.grid().Cells[2][0].Conflict > 0);
        }
    }

    // A right press on a cell that is not a given: clearing a digit of the player's rebuilds the
    // candidates from the digits left, then the candidate under the pointer is struck.
    void clearStrike_data() {
        QTest::addColumn<QStringList>("before"); // moves made first, by the session's own commands
        QTest::addColumn<int>("col");
        QTest::addColumn<int>("strike");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QStringList>("moves");
        QTest::newRow("clear, candidates hidden: struck slots come back")
            << QStringList{"S 8 8 1", "P 0 0 1"} << 0 << 0 << true << QStringList{"P 0 0 1", "C 0 0"};
        QTest::newRow("clear, then strike in the same cell")
            << QStringList{"P 0 0 1"} << 0 << 5 << true << QStringList{"P 0 0 1", "C 0 0", "S 0 0 5"};
        QTest::newRow("strike an open slot") << QStringList{} << 0 << 4 << true << QStringList{"S 0 0 4"};
        QTest::newRow("strike a struck slot: the grid stays, the board is shown again")
            << QStringList{"S 0 0 4"} << 0 << 4 << true << QStringList{"S 0 0 4"};
        QTest::newRow("empty cell, nothing to strike") << QStringList{} << 0 << 0 << false << QStringList{};
        QTest::newRow("a given is never cleared") << QStringList{} << 2 << 3 << false << QStringList{};
    }
    void clearStrike() {
        QFETCH(QStringList, before);
        QFETCH(int, col);
        QFETCH(int, strike);
        QFETCH(bool, changed);
        QFETCH(QStringList, moves);
        Session s;
        s.play.start(sparse());
        for (const QString& m : before) {
            const QStringList f = m.split(u' ');
            if (f[0] == u"S") s.play.clearStrike(f[1].toInt(), f[2].toInt(), f[3].toInt());
            if (f[0] == u"P") {
                s.play.pressCell(f[1].toInt(), f[2].toInt());
                s.play.pick(f[3].toInt());
            }
        }
        QCOMPARE(s.play.clearStrike(col, 0, strike), (Change{changed, false}));
        const QString diff = gridDifference(s.play.grid(), gridAfter(sparse(), moves));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // ---- The hint. ----

    void hint_data() {
        QTest::addColumn<std::string>("line");
        QTest::addColumn<bool>("delayRanOut");
        QTest::addColumn<bool>("pickerOpen");
        QTest::addColumn<int>("digit"); // the hint's digit, 0 for none
        QTest::newRow("one hole") << oneHole() << true << false << 5;
        QTest::newRow("one hole, picker open over it") << oneHole() << true << true << 5;
        QTest::newRow("before the delay ran out") << oneHole() << false << false << 0;
        QTest::newRow("every slot open: none") << std::string(81, '0') << true << false << 0;
    }
    void hint() {
        QFETCH(std::string, line);
        QFETCH(bool, delayRanOut);
        QFETCH(bool, pickerOpen);
        QFETCH(int, digit);
        Session s;
        s.play.start(line);
        QVERIFY(s.play.hintDelayRunning());
        if (delayRanOut) s.play.hintDelayElapsed();
        QCOMPARE(s.play.hintDelayRunning(), !delayRanOut);
        if (pickerOpen) s.play.pressCell(0, 0);
        const THint h = s.play.findHint();
        QCOMPARE(h.Digit, digit);
        if (digit == 0) return;
        QCOMPARE(QList<int>({h.Col, h.Row}), QList<int>({0, 0}));
        QCOMPARE(s.play.grid().Cells[0][0].Value, 0); // finding places nothing
        QCOMPARE(s.play.applyHint(h), (Change{true, pickerOpen}));
        QCOMPARE(s.play.grid().Cells[0][0].Value, digit);
        QVERIFY(!s.play.picker().open);
        QVERIFY(s.play.hintDelayRunning()); // started again; the hint stays ready meanwhile
        QVERIFY(s.play.hintReady());
        QVERIFY(s.play.solveTest().solved); // the hint filled the last cell
    }

    // ---- The solve test and the level-up. ----

    // A game of one hole, solved after some ticks; the saves in their order, as (streak, best
    // time, level) of the profile at each save.
    void solve_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("streak");
        QTest::addColumn<int>("best");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<Solve>("solve");
        QTest::addColumn<QStringList>("saves");
        QTest::addColumn<bool>("levelUp"); // what levelUp() answers afterwards
        QTest::newRow("first solve sets the best, however slow")
            << 1 << 0 << -1 << 3000 << Solve{true, true, false} << QStringList{"1 -1 1", "1 3000 1"} << false;
        // The clock counts a solve from its first tick on; a count outside that is no time.
        QTest::newRow("a solve before the first tick sets no best")
            << 1 << 0 << -1 << 0 << Solve{true, false, false} << QStringList{"1 -1 1"} << false;
        QTest::newRow("as fast as the best: no new best")
            << 1 << 0 << 30 << 30 << Solve{true, false, false} << QStringList{"1 30 1"} << false;
        QTest::newRow("one second less: new best")
            << 1 << 0 << 30 << 29 << Solve{true, true, false} << QStringList{"1 30 1", "1 29 1"} << false;
        // A stored best the clock cannot have counted (a damaged file) is no best: any real time
        // replaces it.
        QTest::newRow("a stored 0 s is replaced")
            << 1 << 0 << 0 << 40 << Solve{true, true, false} << QStringList{"1 0 1", "1 40 1"} << false;
        QTest::newRow("a stored -5 s is replaced")
            << 1 << 0 << -5 << 40 << Solve{true, true, false} << QStringList{"1 -5 1", "1 40 1"} << false;
        QTest::newRow("the lowest stored time is replaced")
            << 1 << 0 << std::numeric_limits<int32_t>::min() << 40 << Solve{true, true, false}
            << QStringList{"1 -2147483648 1", "1 40 1"} << false;
        QTest::newRow("the clock's top stored is replaced")
            << 1 << 0 << std::numeric_limits<int32_t>::max() << 40 << Solve{true, true, false}
            << QStringList{"1 2147483647 1", "1 40 1"} << false;
        // The streak neither wraps round nor keeps a damaged file's negative count.
        QTest::newRow("a streak at its top stays there and raises the level")
            << 1 << std::numeric_limits<int32_t>::max() << 30 << 40 << Solve{true, false, true}
            << QStringList{"2147483647 30 1", "0 30 2"} << true;
        QTest::newRow("a streak at its top at level 5")
            << 5 << std::numeric_limits<int32_t>::max() << 30 << 40 << Solve{true, false, false}
            << QStringList{"2147483647 30 5"} << false;
        QTest::newRow("a negative streak counts from none")
            << 1 << -5 << 30 << 40 << Solve{true, false, false} << QStringList{"1 30 1"} << false;
        QTest::newRow("the lowest streak counts from none")
            << 1 << std::numeric_limits<int32_t>::min() << 30 << 40 << Solve{true, false, false}
            << QStringList{"1 30 1"} << false;
        QTest::newRow("third in a row at level 1, new best")
            << 1 << 2 << 30 << 20 << Solve{true, true, true} << QStringList{"3 30 1", "3 20 1", "0 20 2"}
            << true;
        QTest::newRow("third in a row at level 4, no new best")
            << 4 << 2 << 30 << 40 << Solve{true, false, true} << QStringList{"3 30 4", "0 30 5"} << true;
        QTest::newRow("level 5 keeps counting")
            << 5 << 3 << 30 << 40 << Solve{true, false, false} << QStringList{"4 30 5"} << false;
    }
    void solve() {
        QFETCH(int, level);
        QFETCH(int, streak);
        QFETCH(int, best);
        QFETCH(int, ticks);
        QFETCH(Solve, solve);
        QFETCH(QStringList, saves);
        QFETCH(bool, levelUp);
        TProfile p = player();
        p.Level = level;
        p.Streak = streak;
        p.MinTime = best;
        online::signBestTime(p);
        Session s(p);
        s.play.start(oneHole());
        for (int t = 0; t < ticks; ++t)
            s.play.tick();
        QCOMPARE(s.play.solveTest(), Solve{}); // a hole left: not solved
        s.play.pressCell(0, 0);
        s.play.pick(5);
        QCOMPARE(s.play.solveTest(), solve);
        QVERIFY(!s.play.running());
        QCOMPARE(s.play.tick(), false); // the clock stopped with the solve
        QCOMPARE(s.play.levelUp(), levelUp);
        QCOMPARE(s.play.levelUp(), false); // once per solve
        QStringList seen;
        for (const TProfile& at : s.saves)
            seen << QStringLiteral("%1 %2 %3").arg(at.Streak).arg(at.MinTime).arg(at.Level);
        QCOMPARE(seen, saves);
        QCOMPARE(s.saves.last(), s.profile);
        // The check values belong to the best time and the level it was set at; a level-up keeps them.
        QCOMPARE(s.profile.Abc1, online::checkValue1(level, s.profile.MinTime));
        QCOMPARE(s.profile.Abc2, online::checkValue2(s.profile.MinTime));
        // A solved board is not solved again.
        QCOMPARE(s.play.solveTest(), Solve{});
        QCOMPARE(s.saves.size(), saves.size());
    }

    // The level rises only after a solve that earned it, once, and never past the top level.
    void levelUp_data() {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("streak");     // before the game
        QTest::addColumn<QString>("before"); // what happens before levelUp(): solve, solve+start, none
        QTest::addColumn<bool>("raised");
        QTest::addColumn<int>("levelAfter");
        QTest::addColumn<int>("streakAfter");
        QTest::newRow("third solve in a row") << 1 << 2 << "solve" << true << 2 << 0;
        QTest::newRow("second solve in a row") << 1 << 1 << "solve" << false << 1 << 2;
        QTest::newRow("at the top level") << 5 << 2 << "solve" << false << 5 << 3;
        QTest::newRow("a streak of 5 in the file, no solve") << 1 << 5 << "none" << false << 1 << 5;
        QTest::newRow("a new game came first") << 1 << 2 << "solve+start" << false << 1 << 3;
    }
    void levelUp() {
        QFETCH(int, level);
        QFETCH(int, streak);
        QFETCH(QString, before);
        QFETCH(bool, raised);
        QFETCH(int, levelAfter);
        QFETCH(int, streakAfter);
        TProfile p = player();
        p.Level = level;
        p.Streak = streak;
        Session s(p);
        if (before.startsWith(u"solve")) {
            s.play.start(oneHole());
            s.play.pressCell(0, 0);
            s.play.pick(5);
            QVERIFY(s.play.solveTest().solved);
        }
        if (before == u"solve+start") s.play.start(oneHole());
        const qsizetype saves = s.saves.size();
        QCOMPARE(s.play.levelUp(), raised);
        QCOMPARE(s.profile.Level, levelAfter);
        QCOMPARE(s.profile.Streak, streakAfter);
        QCOMPARE(s.saves.size(), saves + (raised ? 1 : 0));
        if (raised) QCOMPARE(s.saves.last(), s.profile);
    }

    void notSolved_data() {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("moves");
        QTest::newRow("a clash") << true << QStringList{"P 0 0 3"};
        QTest::newRow("no game runs") << false << QStringList{};
    }
    void notSolved() {
        QFETCH(bool, running);
        QFETCH(QStringList, moves);
        Session s;
        // A full board with a clash in its first row, or an empty board with no game.
        std::string line = patternSolution();
        line[0] = '0';
        if (running) {
            s.play.start(line);
            s.play.pressCell(0, 0);
            s.play.pick(moves.first().split(u' ')[3].toInt());
            QCOMPARE(s.play.grid().CountEmpty(), 0);
        }
        QCOMPARE(s.play.solveTest(), Solve{});
        QCOMPARE(s.play.running(), running);
        QVERIFY(s.saves.isEmpty());
        QCOMPARE(s.play.levelUp(), false);
    }

    // ---- The record's owner. ----

    // Every change of the record, each saved once right after it is made, as "streak best level
    // name" of the record written; a store that cannot be written is told of once for the whole
    // run, and one left alone at start is never written nor told of again.
    void recordOwnerSavesEveryChange_data() {
        QTest::addColumn<QString>("failWith");
        QTest::addColumn<bool>("leftAlone");
        QTest::addColumn<QStringList>("saves");
        QTest::addColumn<QStringList>("failures");
        const QStringList all{"0 -1 1 ",      "0 -1 1 abcde", "0 -1 1 abcde",
                              "1 -1 1 abcde", "1 30 1 abcde", "0 30 2 abcde"};
        QTest::newRow("written") << QString() << false << all << QStringList{};
        QTest::newRow("every save fails: told once")
            << QStringLiteral("disk full") << false << QStringList{} << QStringList{"disk full"};
        QTest::newRow("left alone at start") << QString() << true << QStringList{} << QStringList{};
    }
    void recordOwnerSavesEveryChange() {
        QFETCH(QString, failWith);
        QFETCH(bool, leftAlone);
        QFETCH(QStringList, saves);
        QFETCH(QStringList, failures);
        RecordingStore store;
        store.failWith = failWith;
        if (leftAlone) store.trouble = game::ProfileTrouble::Unreadable;
        QStringList failed;
        game::Player owner(store,
                           {online::signBestTime, [&](const game::ProfileReport& report, const QString& why) {
                                QCOMPARE(report.trouble, game::ProfileTrouble::None);
                                failed << why;
                            }});
        owner.load(online::firstStartProfile());
        QVERIFY(owner.drawIdIfNeeded());
        QVERIFY(!owner.drawIdIfNeeded());
        QCOMPARE(owner.setNickname(QStringLiteral(" abcde ")), game::NicknameVerdict::Accepted);
        QCOMPARE(owner.setNickname(QStringLiteral("abcd")), game::NicknameVerdict::BadLength);
        QCOMPARE(owner.setNickname(QString()), game::NicknameVerdict::Empty);
        owner.resetStreak();
        owner.countSolve();
        QVERIFY(owner.recordTime(30));
        QVERIFY(!owner.recordTime(30));
        owner.raiseLevel();
        QStringList seen;
        for (const TProfile& p : store.saves)
            seen << QStringLiteral("%1 %2 %3 %4")
                        .arg(p.Streak)
                        .arg(p.MinTime)
                        .arg(p.Level)
                        .arg(QString::fromLatin1(game::profileNameBytes(p)));
        QCOMPARE(seen, saves);
        QCOMPARE(failed, failures);
        // The record in play holds every change, written or not; the id was drawn from its range.
        const TProfile& p = owner.profile();
        QVERIFY(p.UID >= game::kMinUid && p.UID <= game::kMaxUid);
        QCOMPARE(p.Abc1, online::checkValue1(1, 30)); // signed at the best time's level
        QCOMPARE(QStringLiteral("%1 %2 %3").arg(p.Streak).arg(p.MinTime).arg(p.Level), "0 30 2");
        if (!saves.isEmpty()) QCOMPARE(store.saves.last(), p);
    }

    // A failed save is told once per cause a run, however many saves fail for it; every save
    // still tries, so the record in play reaches the disk whole as soon as it can.
    void saveFailuresAreToldOncePerCause() {
        RecordingStore store(player());
        QStringList told;
        game::Player owner(store, {online::signBestTime,
                                   [&](const game::ProfileReport&, const QString& why) { told << why; }});
        owner.load(online::firstStartProfile());
        store.failWith = QStringLiteral("data: No space left on device");
        owner.countSolve();
        owner.recordTime(30);
        owner.raiseLevel();
        store.failWith = QStringLiteral("data: Input/output error");
        owner.countSolve();
        owner.countSolve();
        store.failWith.clear();
        owner.resetStreak(); // written, with every change made while the disk was full
        store.failWith = QStringLiteral("data: No space left on device");
        owner.countSolve();
        QCOMPARE(told, (QStringList{"data: No space left on device", "data: Input/output error"}));
        QCOMPARE(store.saves.size(), 1);
        QCOMPARE(store.saves.first().MinTime, 30);
        QCOMPARE(store.saves.first().Level, 2);
    }
};

QTEST_GUILESS_MAIN(TstGame)
#include "tst_game.moc"
