// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/bank/RandomTransform.h"
#include "tools/solver/Solver.h"
#include "tools/solver/Symmetry.h"

#include <QtTest>

using solver::Grid;

namespace {

// A 17-clue puzzle and its solution.
const char* const k17 = "000000000000930000104000800000005640093200000007000000600108000000000730000000000";
// An easy puzzle that single-candidate steps finish.
const char* const kEasy = "930100000000002005000760000008950041003607050010248390307526019265800704109374062";

// The grid is zero-filled before parsing, and parseLine's result is ignored here.
Grid grid(const char* line) {
    Grid g{};
    solver::parseLine(line, g);
    return g;
}

// A solution counts as valid when every cell is filled, every given is kept, and givensClash finds
// no repeated digit across the full grid.
bool isValidSolutionOf(const Grid& solution, const Grid& puzzle) {
    for (int i = 0; i < 81; ++i)
        if (solution[i] == 0 || (puzzle[i] != 0 && puzzle[i] != solution[i])) return false;
    return !solver::givensClash(solution);
}

} // namespace

class TestSolver : public QObject {
    Q_OBJECT
private slots:
    void countSolutions_data();
    void countSolutions();
    void parseLineRejectsMalformed();
    void solveBySingles_data();
    void solveBySingles();
    void disguisesAreRecognised();
    void nonSymmetriesAreTold();
};

void TestSolver::countSolutions_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("expected");
    QTest::newRow("17 clues, unique") << k17 << 1;
    // Every given of a 17-clue puzzle is needed: dropping the first one opens more solutions.
    QTest::newRow("16 clues")
        << "000000000000030000104000800000005640093200000007000000600108000000000730000000000" << 2;
    // An empty grid has many solutions, and the limit of 2 stops the count at 2.
    QTest::newRow("empty grid") << QString(81, '0') << 2;
    // The two 5s share row 0, so no solution exists.
    QTest::newRow("clashing givens")
        << "550000000000000000000000000000000000000000000000000000000000000000000000000000000" << 0;
    // No clash, yet the top-right cell sees all nine digits.
    QTest::newRow("dead cell")
        << "123456780000000009000000000000000000000000000000000000000000000000000000000000000" << 0;
    QTest::newRow("easy") << kEasy << 1;
}

void TestSolver::countSolutions() {
    QFETCH(QString, line);
    QFETCH(int, expected);
    const Grid puzzle = grid(qPrintable(line));
    Grid first{};
    // A limit of 2 is enough to tell none, one and several apart, and first receives a solution
    // whenever there is one.
    QCOMPARE(solver::countSolutions(puzzle, 2, &first), expected);
    if (expected > 0) {
        QVERIFY(isValidSolutionOf(first, puzzle));
        // With a limit of 1, a solvable puzzle reports 1, because the search stops at the limit.
        QCOMPARE(solver::countSolutions(puzzle, 1), 1);
    }
    // A unique solution, once filled in, has to have itself as its only solution.
    if (expected == 1) QCOMPARE(solver::countSolutions(first, 2), 1);
}

void TestSolver::parseLineRejectsMalformed() {
    Grid g{};
    QVERIFY(solver::parseLine(k17, g));
    QCOMPARE(solver::toLine(g), std::string(k17));
    QCOMPARE(solver::countGivens(g), 17);
    // A line of 80 characters, then 82 characters, then 81 with a non-digit: each must be refused.
    QVERIFY(!solver::parseLine(std::string(k17).substr(1), g));
    QVERIFY(!solver::parseLine(std::string(k17) + "0", g));
    QVERIFY(!solver::parseLine(std::string(80, '0') + ".", g));
}

void TestSolver::solveBySingles_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("finishes");
    QTest::newRow("easy") << kEasy << true;
    // A well-known puzzle that needs far more than singles.
    QTest::newRow("hard")
        << "800000000003600000070090200050007000000045700000100030001000068008500010090000400" << false;
}

void TestSolver::solveBySingles() {
    QFETCH(QString, line);
    QFETCH(bool, finishes);
    const Grid puzzle = grid(qPrintable(line));
    Grid reached{}, solution{};
    QCOMPARE(solver::solveBySingles(puzzle, &reached), finishes);
    // Both test puzzles have exactly one solution, so it is used as the reference for whatever
    // singles reach.
    QCOMPARE(solver::countSolutions(puzzle, 2, &solution), 1);
    // Whatever singles reach is part of the one solution.
    for (int i = 0; i < 81; ++i)
        QVERIFY(reached[i] == 0 || reached[i] == solution[i]);
    // Singles finish the puzzle exactly when every one of the 81 cells ends up filled.
    QCOMPARE(solver::countGivens(reached) == 81, finishes);
}

void TestSolver::disguisesAreRecognised() {
    // A fixed seed of 7 gives the same 20 transforms on every run.
    bank::Rng rng(7);
    for (const char* line : {k17, kEasy}) {
        const Grid puzzle = grid(line);
        for (int k = 0; k < 20; ++k) {
            const Grid disguised = solver::applyTransform(puzzle, bank::randomTransform(rng));
            QCOMPARE(solver::countGivens(disguised), solver::countGivens(puzzle));
            QVERIFY(!solver::givensClash(disguised));
            QCOMPARE(solver::countSolutions(disguised, 2), 1);
            // The fingerprint must not change under any symmetry that is applied.
            QCOMPARE(solver::fingerprint(disguised), solver::fingerprint(puzzle));
            QVERIFY(solver::isIsomorphic(puzzle, disguised));
            QVERIFY(solver::isIsomorphic(disguised, puzzle));
        }
    }
}

void TestSolver::nonSymmetriesAreTold() {
    const Grid puzzle = grid(k17);
    // Rows 0 and 3 trade places across bands: same givens, not a Sudoku symmetry.
    Grid crossBand = puzzle;
    // Cells 0 to 8 are row 0, and cells 27 to 35 are row 3.
    for (int c = 0; c < 9; ++c)
        std::swap(crossBand[c], crossBand[27 + c]);
    // Two givens of one digit take a different digit each: same pattern, other digit structure.
    Grid relabelledApart = puzzle;
    // Every 9 becomes 1, so one digit now labels the givens of two, while the pattern of filled
    // cells stays the same.
    for (uint8_t& v : relabelledApart)
        if (v == 9) v = 1;
    // kEasy has a different number of givens, so it differs even in its pattern.
    const Grid others[] = {crossBand, relabelledApart, grid(kEasy)};
    for (const Grid& other : others) {
        QVERIFY(!solver::isIsomorphic(puzzle, other));
        QVERIFY(solver::fingerprint(puzzle) != solver::fingerprint(other));
    }
}

QTEST_APPLESS_MAIN(TestSolver)
#include "tst_solver.moc"
