// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/PuzzleBank.h"
#include "game/PuzzleLoader.h"
#include "model/TSD.h"
#include "tools/bank/BankCheck.h"
#include "tools/solver/Solver.h"
#include "tools/solver/Symmetry.h"

#include <QtTest>

#include <functional>

namespace {

// Each call builds a fresh copy of every compiled line, from index 0 to kBankSize-1. A test can
// alter this copy, and checkerFindsFaults compares it against a second untouched copy.
std::vector<std::string> compiledBank() {
    std::vector<std::string> lines;
    for (int i = 0; i < game::kBankSize; ++i)
        lines.emplace_back(game::bankLine(i));
    return lines;
}

// Returns true when any problem in the report contains text as a substring, so the expected words
// only need to appear somewhere inside a longer message.
bool mentions(const bank::CheckReport& report, const std::string& text) {
    for (const std::string& p : report.problems)
        if (p.find(text) != std::string::npos) return true;
    return false;
}

// Counts every character that is not '0'. On an 81-digit line this is the number of givens: a line
// with 64 zeros gives 17.
int givens(std::string_view line) {
    return int(std::count_if(line.begin(), line.end(), [](char c) { return c != '0'; }));
}

// One fault put into an otherwise sound bank, and the words the checker must answer it with.
struct Fault {
    const char* name;
    // Edits the bank in place. It is always handed a fresh copy of the compiled bank.
    std::function<void(std::vector<std::string>&)> inject;
    // Words that must appear in at least one problem of the checker's report.
    const char* expected;
};

// The list is built once and reused, so the data slot and the test slot see the same order and a
// row's index picks the same fault in both.
const std::vector<Fault>& faults() {
    static const std::vector<Fault> list = {
        {"short bank", [](auto& b) { b.pop_back(); }, "the bank has 501 lines"},
        {"not digits", [](auto& b) { b[120][40] = '.'; }, "line 120 is not 81 digits"},
        {"clash",
         [](auto& b) {
             // A row's first given copied into an empty cell of the same row.
             std::string& s = b[150];
             // Rows are tried top to bottom, and only the first row holding both a given and an
             // empty cell is changed.
             for (int r = 0; r < 9; ++r) {
                 const std::string row = s.substr(9 * r, 9);
                 const auto given = row.find_first_not_of('0'), empty = row.find('0');
                 if (given != std::string::npos && empty != std::string::npos) {
                     // The copied digit now stands twice in one row, which the checker has to
                     // report as clashing givens.
                     s[9 * r + empty] = row[given];
                     return;
                 }
             }
         },
         "line 150 has clashing givens"},
        {"two solutions", [](auto& b) { b[501][b[501].find_first_not_of('0')] = '0'; },
         "line 501 has more than one solution"},
        {"repeat", [](auto& b) { b[302] = b[301]; }, "line 302 repeats line 301"},
        {"disguise",
         [](auto& b) {
             solver::Grid g;
             solver::parseLine(b[250], g);
             solver::Transform t;
             // Each triple in rowOf is one band (3-5, 0-2, 6-8), so rows move only together with
             // their band. digit sends 0 to 0, which keeps empty cells empty, while 1 and 2 trade
             // and 8 and 9 trade.
             t.transpose = true;
             t.rowOf = {3, 5, 4, 0, 1, 2, 8, 7, 6};
             t.digit = {0, 2, 1, 3, 4, 5, 6, 7, 9, 8};
             b[260] = solver::toLine(solver::applyTransform(g, t));
         },
         "line 260 is line 250 under a symmetry"},
        {"fixed line moved", [](auto& b) { std::swap(b[0], b[1]); }, "line 0 is not the fixed puzzle"},
        {"givens table",
         [](auto& b) {
             // One more given, taken from the solution, keeps the line sound but moves the mean.
             solver::Grid g, solution;
             solver::parseLine(b[450], g);
             // A limit of 2 is enough to get one solution into solution. That solution supplies a
             // digit that cannot clash and keeps the line's answer the same.
             solver::countSolutions(g, 2, &solution);
             const auto empty = b[450].find('0');
             b[450][empty] = char('0' + solution[empty]);
         },
         "the givens of block 5 do not match the table"},
        {"block 1 needs more than hints",
         [](auto& b) {
             for (int i = 100; i < 500; ++i)
                 if (!solver::solveBySingles([&] {
                         solver::Grid g;
                         solver::parseLine(b[i], g);
                         return g;
                     }())) {
                     b[50] = b[i];
                     return;
                 }
         },
         "line 50 of block 1 cannot be finished with hints alone"},
    };
    return list;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestPuzzleBank : public QObject {
    Q_OBJECT
private slots:
    void fixedLines_data();
    void fixedLines();
    void compiledBankPassesTheChecker();
    void givensTable_data();
    void givensTable();
    void checkerFindsFaults_data();
    void checkerFindsFaults();
    void loadingLineZero();
    void drawsStayInTheirBlock_data();
    void drawsStayInTheirBlock();
    void generatorReproducesTheBank();
};

void TestPuzzleBank::fixedLines_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("givens");
    QTest::addColumn<QString>("line");
    const auto row = [](int index, int givens, const char* line) {
        QTest::addRow("line %d", index) << index << givens << QString(line);
    };
    row(0, 42, "000000000000000064920008000090401000654837912370006005580700231219380647043162098");
    row(99, 42, "930100000000002005000760000008950041003607050010248390307526019265800704109374062");
    row(100, 46, "940067000682004000500020000490370128000892500003001609300685201059243807260719453");
    row(199, 17, "000000000000930000104000800000005640093200000007000000600108000000000730000000000");
    row(200, 17, "000000000000000206500093000000000000000200400350000009008000000000070013024600000");
    row(299, 17, "000000000000540008109000000050000000006003900000080070000079000040000605000001000");
    row(300, 17, "000000000000500120608004000000000700010200090005000008000000005007080006020000000");
    row(399, 17, "900000080007560000000000001006000200050000000000008004840009000000200600100000000");
    row(400, 45, "904070300050403009003298040502089130107320890389004062400030900090802403031947050");
    row(499, 17, "000000010700900000030000800010000000000020009050400006200030000000018000900000007");
    row(500, 24, "000000004050400207001207060000000000000010508064009000017500800400830009008000000");
    row(501, 17, "000000000185900000000000067001030000009500800600000000000000500000040000300067000");
}

void TestPuzzleBank::fixedLines() {
    QFETCH(int, index);
    QFETCH(int, givens);
    QFETCH(QString, line);
    // Exactly 81 characters are read from data(), so only the line itself is compared.
    QCOMPARE(QString::fromLatin1(game::bankLine(index).data(), 81), line);
    // The leading :: reaches the helper in the unnamed namespace, because the local givens created
    // by QFETCH hides it.
    QCOMPARE(::givens(game::bankLine(index)), givens);
}

void TestPuzzleBank::compiledBankPassesTheChecker() {
    const bank::CheckReport report = bank::checkBank(compiledBank());
    QVERIFY2(report.ok(), bank::formatReport(report).c_str());
    // The checker's first hint-solvable count must cover all 100 lines of block 1.
    QCOMPARE(report.hintSolvable[0], 100);
    qInfo("%s", bank::formatReport(report).c_str());
}

void TestPuzzleBank::givensTable_data() {
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("fewest");
    QTest::addColumn<QString>("mean");
    QTest::addColumn<double>("median");
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("atLeast30");
    QTest::addColumn<int>("atMost20");
    // Block 1's fewest of 41 agrees with all 100 of its lines having at least 30 givens and none
    // having 20 or fewer.
    QTest::newRow("block 1") << 1 << 41 << "44.01" << 44.0 << 51 << 100 << 0;
    QTest::newRow("block 2") << 2 << 17 << "21.64" << 17.0 << 46 << 8 << 56;
    QTest::newRow("block 3") << 3 << 17 << "20.06" << 18.0 << 30 << 1 << 68;
    QTest::newRow("block 4") << 4 << 17 << "25.51" << 26.0 << 51 << 19 << 33;
    QTest::newRow("block 5") << 5 << 17 << "24.65" << 26.0 << 45 << 13 << 27;
}

// Recomputed here from the raw lines rather than through the checker's own figures.
void TestPuzzleBank::givensTable() {
    QFETCH(int, block);
    std::vector<int> counts;
    for (int i = 100 * (block - 1); i < 100 * block; ++i)
        counts.push_back(givens(game::bankLine(i)));
    // Sorting puts the least at front(), the most at back(), and the two middle values at indices
    // 49 and 50.
    std::sort(counts.begin(), counts.end());
    const int sum = std::accumulate(counts.begin(), counts.end(), 0);
    QTEST(counts.front(), "fewest");
    // The mean is compared as two-decimal text, so there is no floating-point equality; a sum of
    // 2465 becomes "24.65".
    QTEST(QString::number(sum / 100.0, 'f', 2), "mean");
    // With 100 values, the median is the average of the 50th and 51st; 17 and 19 would give 18.0.
    QTEST((counts[49] + counts[50]) / 2.0, "median");
    QTEST(counts.back(), "most");
    QTEST(int(std::count_if(counts.begin(), counts.end(), [](int n) { return n >= 30; })), "atLeast30");
    QTEST(int(std::count_if(counts.begin(), counts.end(), [](int n) { return n <= 20; })), "atMost20");
}

void TestPuzzleBank::checkerFindsFaults_data() {
    QTest::addColumn<int>("fault");
    // Each row is named after its fault and carries only that fault's index into faults().
    for (size_t i = 0; i < faults().size(); ++i)
        QTest::newRow(faults()[i].name) << int(i);
}

void TestPuzzleBank::checkerFindsFaults() {
    QFETCH(int, fault);
    std::vector<std::string> lines = compiledBank();
    faults()[fault].inject(lines);
    // Fails if the injection left the copy identical to the compiled bank, because the checker
    // would then have nothing to find.
    QVERIFY(lines != compiledBank() || lines.size() != size_t(game::kBankSize));
    const bank::CheckReport report = bank::checkBank(lines);
    QVERIFY2(mentions(report, faults()[fault].expected), bank::formatReport(report).c_str());
}

void TestPuzzleBank::loadingLineZero() {
    TSD grid;
    game::loadGivens(grid, game::bankLine(0));
    QCOMPARE(grid.CountEmpty(), 39);
    QCOMPARE(grid.FindConflicts(), 0);
    QCOMPARE(grid.valuesLine(), std::string(game::bankLine(0)));
}

void TestPuzzleBank::drawsStayInTheirBlock_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("first");
    for (int level = 1; level <= 5; ++level)
        QTest::addRow("level %d", level) << level << 100 * (level - 1);
    // A damaged profile must not reach past the blocks.
    QTest::newRow("level 0") << 0 << 0;
    QTest::newRow("level 6") << 6 << 400;
}

void TestPuzzleBank::drawsStayInTheirBlock() {
    QFETCH(int, level);
    QFETCH(int, first);
    // Both start outside any valid index, so the first draw sets both of them.
    int lowest = 1000, highest = -1;
    for (int k = 0; k < 2000; ++k) {
        const int i = game::drawLineIndex(level);
        QVERIFY2(i >= first && i <= first + 99, qPrintable(QString::number(i)));
        lowest = std::min(lowest, i);
        highest = std::max(highest, i);
    }
    // 2000 draws leave a tenth of the block untouched with odds far below one in 10^80.
    QVERIFY(lowest < first + 10);
    // The highest draw must reach the top tenth of the block, first+90 to first+99.
    QVERIFY(highest > first + 89);
}

void TestPuzzleBank::generatorReproducesTheBank() {
    QFile committed(QStringLiteral(BANK_PATH));
    QVERIFY(committed.open(QIODevice::ReadOnly));
    const QByteArray expected = committed.readAll();

    // The game carries exactly the committed file.
    QByteArray compiled;
    // Rebuilds the file text as 81 characters and a newline per line, so the comparison also
    // covers line endings and the number of lines.
    for (int i = 0; i < game::kBankSize; ++i)
        compiled += QByteArray(game::bankLine(i).data(), 81) + '\n';
    QCOMPARE(compiled, expected);

#ifndef BANKGEN_PATH
    // The skip comes after the compiled-bank comparison, so that check still counts in this build.
    QSKIP("the bank generator runs on the build machine only; this build leaves it out");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("puzzles.txt"));
    QProcess gen;
    gen.start(QStringLiteral(BANKGEN_PATH), {QStringLiteral(POOL_PATH), out});
    // Waits at most 120000 ms, which is two minutes, for the generator.
    QVERIFY(gen.waitForFinished(120000));
    QVERIFY2(gen.exitStatus() == QProcess::NormalExit && gen.exitCode() == 0,
             gen.readAllStandardError().constData());
    QFile generated(out);
    QVERIFY(generated.open(QIODevice::ReadOnly));
    QCOMPARE(generated.readAll(), expected);
#endif
}

// QTEST_APPLESS_MAIN runs the tests without creating a QApplication.
QTEST_APPLESS_MAIN(TestPuzzleBank)
#include "tst_puzzlebank.moc"
