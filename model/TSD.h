// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// One cell of the board. Candidates[k] for k in 1..9 holds k while k is open, 0 once struck;
// index 0 is unused so that slot numbers and digits read the same.
struct TCell {
    int32_t Value = 0;
    int32_t Candidates[10] = {};
    int32_t Given = 0;
    int32_t Conflict = 0;
};

// Result of a hint finder; Digit 0 means nothing was found and Col/Row carry no meaning.
struct THint {
    int32_t Col = 0;
    int32_t Row = 0;
    int32_t Digit = 0;
};

// The board: Cells[x][y], x the column (A..I), y the row (1..9). Callers keep x, y in 0..8 and
// digits in 1..9 (PlaceDigit also takes 0); nothing here checks or reports.
class TSD {
public:
    TCell Cells[9][9];

    void Reset();
    void PlaceDigit(int32_t x, int32_t y, int32_t d);
    void RemoveCandidate(int32_t x, int32_t y, int32_t d);
    void RebuildCandidates();
    int32_t CountEmpty() const;
    int32_t FindConflicts();

    // The hint finders read Candidates only and change nothing.
    THint FindHiddenSingleInBox() const;
    THint FindHiddenSingleInColumn() const;
    THint FindHiddenSingleInRow() const;
    THint FindNakedSingle() const;
    // The hint command's order: box, column, row, naked single; the first hit wins.
    THint FindHint() const;

    // The 81 Values as a puzzle line: character i is cell (i mod 9, i div 9), '0' for empty.
    std::string valuesLine() const;
};
