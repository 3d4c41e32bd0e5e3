// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TSD.h"

#include <QTest>

namespace {

// A grid with the digits of an 81-character line placed in reading order ('0' or '.' = empty).
TSD gridFrom(const char* line) {
    TSD g;
    g.Reset();
    for (int i = 0; i < 81 && line[i]; ++i)
        if (line[i] >= '1' && line[i] <= '9') g.PlaceDigit(i % 9, i / 9, line[i] - '0');
    return g;
}

int openSlotsOf(const TSD& g, int d) {
    int n = 0;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y)
            n += g.Cells[x][y].Candidates[d] != 0;
    return n;
}

QString marks(const TSD& g) {
    QString s;
    for (int i = 0; i < 81; ++i)
        s += QChar('0' + g.Cells[i % 9][i / 9].Conflict);
    return s;
}

// The invariants that hold after every operation: filled cells have no open slot, an open slot
// holds its own number and is never open where the row, column or box holds that digit.
void checkInvariants(const TSD& g) {
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y)
            for (int k = 1; k <= 9; ++k) {
                const int slot = g.Cells[x][y].Candidates[k];
                QVERIFY(slot == 0 || slot == k);
                if (g.Cells[x][y].Value != 0) QCOMPARE(slot, 0);
                if (slot == 0) continue;
                for (int i = 0; i < 9; ++i) {
                    QVERIFY(g.Cells[i][y].Value != k);
                    QVERIFY(g.Cells[x][i].Value != k);
                    QVERIFY(g.Cells[3 * (x / 3) + i % 3][3 * (y / 3) + i / 3].Value != k);
                }
            }
}

} // namespace

class TstModel : public QObject {
    Q_OBJECT
private slots:
    void resetEmptiesButKeepsGivensAndMarks() {
        TSD g = gridFrom("55");
        g.Cells[3][4].Given = 7;
        QCOMPARE(g.FindConflicts(), 1);
        g.Reset();
        QCOMPARE(g.CountEmpty(), 81);
        for (int x = 0; x < 9; ++x)
            for (int y = 0; y < 9; ++y)
                for (int k = 1; k <= 9; ++k)
                    QCOMPARE(g.Cells[x][y].Candidates[k], k);
        QCOMPARE(g.Cells[3][4].Given, 7);
        QCOMPARE(g.Cells[0][0].Conflict, 5); // until the next FindConflicts
        QCOMPARE(g.FindConflicts(), 0);
        QCOMPARE(marks(g), QString(81, '0'));
    }

    void placeDigitStrikesTwentyOneCells() {
        TSD g = gridFrom("");
        g.PlaceDigit(0, 0, 5);
        QCOMPARE(openSlotsOf(g, 5), 81 - 21);
        for (int k = 1; k <= 9; ++k)
            QCOMPARE(g.Cells[0][0].Candidates[k], 0);
        QCOMPARE(g.Cells[2][2].Candidates[5], 0); // box
        QCOMPARE(g.Cells[8][0].Candidates[5], 0); // row
        QCOMPARE(g.Cells[0][8].Candidates[5], 0); // column
        QCOMPARE(g.Cells[3][3].Candidates[5], 5);
        checkInvariants(g);
    }

    void placeZeroChangesNothing() {
        TSD g = gridFrom("7");
        const TSD before = g;
        g.PlaceDigit(0, 0, 0);
        g.PlaceDigit(4, 4, 0);
        QVERIFY(memcmp(&before, &g, sizeof g) == 0);
    }

    void overwriteKeepsStrikesUntilRebuild() {
        TSD g = gridFrom("");
        g.PlaceDigit(0, 0, 5);
        g.PlaceDigit(0, 0, 7);
        QCOMPARE(g.Cells[0][0].Value, 7);
        QCOMPARE(openSlotsOf(g, 5), 81 - 21); // what the 5 struck stays struck
        g.PlaceDigit(8, 8, 5);
        g.RebuildCandidates();
        // Slot 5 is back everywhere but in the 21 cells that the 5 at (8,8) rules out and the
        // filled cell (0,0).
        QCOMPARE(openSlotsOf(g, 5), 81 - 21 - 1);
        QCOMPARE(g.Cells[1][1].Candidates[5], 5);
        QCOMPARE(g.Cells[8][0].Candidates[5], 0);
        QCOMPARE(g.Cells[0][0].Candidates[5], 0); // filled with 7
        checkInvariants(g);
    }

    void removeCandidateAndRebuild() {
        TSD g = gridFrom("1");
        g.RemoveCandidate(4, 4, 3);
        g.RemoveCandidate(4, 4, 3); // striking twice changes nothing more
        g.RemoveCandidate(4, 0, 2);
        QCOMPARE(g.Cells[4][4].Candidates[3], 0);
        QCOMPARE(g.Cells[4][4].Value, 0);
        g.PlaceDigit(4, 8, 2); // now rules out slot 2 of (4,0) by column
        g.RebuildCandidates();
        QCOMPARE(g.Cells[4][4].Candidates[3], 3);
        QCOMPARE(g.Cells[4][0].Candidates[2], 0);
        checkInvariants(g);
    }

    void conflicts_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("expectedMarks");
        const QString none(81, '0');
        auto marked = [](std::initializer_list<std::pair<int, char>> cells) {
            QString s(81, '0');
            for (auto [i, c] : cells)
                s[i] = QChar(c);
            return s;
        };
        QTest::newRow("empty") << QString(81, '0') << 0 << none;
        QTest::newRow("three in a row")
            << QString("300300003").leftJustified(81, '0') << 1 << marked({{0, '3'}, {3, '3'}, {8, '3'}});
        QTest::newRow("two of three left")
            << QString("300000003").leftJustified(81, '0') << 1 << marked({{0, '3'}, {8, '3'}});
        QTest::newRow("one left") << QString("300000000").leftJustified(81, '0') << 0 << none;
        QString column(81, '0');
        column[0] = column[72] = '4';
        QTest::newRow("column") << column << 1 << marked({{0, '4'}, {72, '4'}});
        // (0,0) and (1,1) share only their box.
        QTest::newRow("box only") << QString("600000000060000000").leftJustified(81, '0') << 1
                                  << marked({{0, '6'}, {10, '6'}});
        QTest::newRow("two clashes, one cell in both") << QString("900000009900000000").leftJustified(81, '0')
                                                       << 1 << marked({{0, '9'}, {8, '9'}, {9, '9'}});
    }

    void conflicts() {
        QFETCH(QString, line);
        QFETCH(int, result);
        QFETCH(QString, expectedMarks);
        TSD g;
        g.Reset();
        // Values written directly, as clashing digits are placed by the player.
        for (int i = 0; i < 81; ++i)
            g.Cells[i % 9][i / 9].Value = line[i].digitValue();
        QCOMPARE(g.FindConflicts(), result);
        QCOMPARE(marks(g), expectedMarks);
    }

    void repeatedGivenIsMarkedAndOldMarksGo() {
        TSD g = gridFrom("");
        g.PlaceDigit(2, 0, 8);
        g.Cells[2][0].Given = 8;
        g.PlaceDigit(2, 6, 8); // the player's repeat in the given's column
        QCOMPARE(g.FindConflicts(), 1);
        QCOMPARE(g.Cells[2][0].Conflict, 8);
        QCOMPARE(g.Cells[2][6].Conflict, 8);
        g.Cells[2][6].Value = 0;
        g.RebuildCandidates();
        QCOMPARE(g.FindConflicts(), 0);
        QCOMPARE(g.Cells[2][0].Conflict, 0);
    }

    void countEmpty() {
        QCOMPARE(gridFrom("123").CountEmpty(), 78);
        QCOMPARE(gridFrom("").CountEmpty(), 81);
    }

    // --- hint finders: each fixture strikes slots by hand to leave exactly the singles named.
    void nothingFoundOnOpenOrFullGrid() {
        TSD open = gridFrom("");
        for (auto h : {open.FindHiddenSingleInBox(), open.FindHiddenSingleInColumn(),
                       open.FindHiddenSingleInRow(), open.FindNakedSingle(), open.FindHint()})
            QCOMPARE(h.Digit, 0);
        TSD full =
            gridFrom("123456789456789123789123456214365897365897214897214365531642978642978531978531642");
        QCOMPARE(full.CountEmpty(), 0);
        QCOMPARE(full.FindHint().Digit, 0);
    }

    void boxOrderBeatsDigit() {
        TSD g = gridFrom("");
        // Digit 9 has one open slot in the top-left box, at (1,2).
        for (int i = 0; i < 9; ++i)
            if (i != 5) g.RemoveCandidate(i / 3, i % 3, 9);
        // Digit 1 has one open slot in the box below it (column box 0, row box 1), at (0,4).
        for (int i = 0; i < 9; ++i)
            if (i != 1) g.RemoveCandidate(i / 3, 3 + i % 3, 1);
        const THint h = g.FindHiddenSingleInBox();
        QCOMPARE(h.Digit, 9);
        QCOMPARE(h.Col, 1);
        QCOMPARE(h.Row, 2);
    }

    void columnAndRowScans() {
        TSD g = gridFrom("");
        for (int y = 0; y < 9; ++y)
            if (y != 6) g.RemoveCandidate(4, y, 2); // column 4: digit 2 only at row 6
        const THint c = g.FindHiddenSingleInColumn();
        QCOMPARE((QList<int>{c.Col, c.Row, c.Digit}), (QList<int>{4, 6, 2}));
        TSD r = gridFrom("");
        for (int x = 0; x < 9; ++x)
            if (x != 7) r.RemoveCandidate(x, 3, 8); // row 3: digit 8 only at column 7
        const THint h = r.FindHiddenSingleInRow();
        QCOMPARE((QList<int>{h.Col, h.Row, h.Digit}), (QList<int>{7, 3, 8}));
    }

    void nakedSingleInReadingOrder() {
        TSD g = gridFrom("");
        for (int k = 1; k <= 9; ++k) {
            if (k != 4) g.RemoveCandidate(0, 1, k); // (0,1): only 4
            if (k != 6) g.RemoveCandidate(8, 0, k); // (8,0): only 6
        }
        const THint h = g.FindNakedSingle();
        QCOMPARE((QList<int>{h.Col, h.Row, h.Digit}), (QList<int>{8, 0, 6}));
    }

    void finderOrderBeatsPosition() {
        TSD g = gridFrom("");
        for (int k = 1; k <= 9; ++k)
            if (k != 3) g.RemoveCandidate(0, 0, k); // a naked single at the very first cell
        // ...and a hidden single of digit 7 in the bottom-right box only.
        for (int i = 0; i < 9; ++i)
            if (i != 8) g.RemoveCandidate(6 + i / 3, 6 + i % 3, 7);
        const THint h = g.FindHint();
        // The naked single comes first in reading order, yet a box hit anywhere is taken first.
        QCOMPARE((QList<int>{h.Col, h.Row, h.Digit}), (QList<int>{8, 8, 7}));
    }

    void findersChangeNothing() {
        TSD g = gridFrom("530070000600195000098000060800060003400803001700020006060000280000419005000080079");
        const TSD before = g;
        g.FindHint();
        g.FindNakedSingle();
        QVERIFY(memcmp(&before, &g, sizeof g) == 0);
    }

    void hintsSolveAnEasyPuzzle() {
        TSD g = gridFrom("530070000600195000098000060800060003400803001700020006060000280000419005000080079");
        for (THint h = g.FindHint(); h.Digit > 0; h = g.FindHint()) {
            g.PlaceDigit(h.Col, h.Row, h.Digit);
            checkInvariants(g);
        }
        QCOMPARE(
            QString::fromStdString(g.valuesLine()),
            QString("534678912672195348198342567859761423426853791713924856961537284287419635345286179"));
        QCOMPARE(g.FindConflicts(), 0);
    }
};

QTEST_APPLESS_MAIN(TstModel)
#include "tst_model.moc"
