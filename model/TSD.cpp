// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/TSD.h"

void TSD::Reset() {
    for (auto& column : Cells)
        for (auto& cell : column) {
            cell.Value = 0;
            for (int k = 1; k <= 9; ++k)
                cell.Candidates[k] = k;
        }
}

void TSD::PlaceDigit(int32_t x, int32_t y, int32_t d) {
    if (d == 0) return;
    TCell& cell = Cells[x][y];
    cell.Value = d;
    for (int k = 1; k <= 9; ++k)
        cell.Candidates[k] = 0;
    for (int i = 0; i < 9; ++i) {
        Cells[i][y].Candidates[d] = 0;
        Cells[x][i].Candidates[d] = 0;
    }
    const int bx = 3 * (x / 3), by = 3 * (y / 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            Cells[bx + i][by + j].Candidates[d] = 0;
}

void TSD::RemoveCandidate(int32_t x, int32_t y, int32_t d) {
    Cells[x][y].Candidates[d] = 0;
}

void TSD::RebuildCandidates() {
    for (auto& column : Cells)
        for (auto& cell : column)
            for (int k = 1; k <= 9; ++k)
                cell.Candidates[k] = k;
    for (int x = 0; x < 9; ++x)
        for (int y = 0; y < 9; ++y)
            PlaceDigit(x, y, Cells[x][y].Value);
}

int32_t TSD::CountEmpty() const {
    int32_t n = 0;
    for (const auto& column : Cells)
        for (const auto& cell : column)
            n += cell.Value == 0;
    return n;
}

namespace {

// The 27 units, each as a map from (unit 0..8, index 0..8) to a cell. Boxes run down each column
// of boxes before moving right, and within a box down each column before moving right.
struct Cell {
    int x, y;
};
Cell columnCell(int u, int i) {
    return {u, i};
}
Cell rowCell(int u, int i) {
    return {i, u};
}
Cell boxCell(int u, int i) {
    return {3 * (u / 3) + i / 3, 3 * (u % 3) + i % 3};
}
using UnitMap = Cell (*)(int, int);

} // namespace

int32_t TSD::FindConflicts() {
    for (auto& column : Cells)
        for (auto& cell : column)
            cell.Conflict = 0;
    int32_t result = 0;
    // Each unit remembers where it last saw every digit, so that every repeat marks both the
    // new cell and the last one: all occurrences of a repeated digit end up marked.
    for (UnitMap unit : {columnCell, rowCell, boxCell})
        for (int u = 0; u < 9; ++u) {
            int last[10];
            for (int& e : last)
                e = -1;
            for (int i = 0; i < 9; ++i) {
                const Cell c = unit(u, i);
                TCell& cell = Cells[c.x][c.y];
                const int v = cell.Value;
                if (v == 0) continue;
                if (last[v] != -1) {
                    const Cell e = unit(u, last[v]);
                    result = 1;
                    cell.Conflict = v;
                    Cells[e.x][e.y].Conflict = Cells[e.x][e.y].Value;
                }
                last[v] = i;
            }
        }
    return result;
}

// The first unit in order holding a digit with exactly one open slot; within it the smallest digit.
static THint findHiddenSingle(const TSD& grid, UnitMap unit) {
    for (int u = 0; u < 9; ++u)
        for (int d = 1; d <= 9; ++d) {
            THint h;
            int count = 0;
            for (int i = 0; i < 9; ++i) {
                const Cell c = unit(u, i);
                if (grid.Cells[c.x][c.y].Candidates[d] != 0) {
                    ++count;
                    h.Col = c.x;
                    h.Row = c.y;
                }
            }
            if (count == 1) {
                h.Digit = d;
                return h;
            }
        }
    return {};
}

THint TSD::FindHiddenSingleInBox() const {
    return findHiddenSingle(*this, boxCell);
}

THint TSD::FindHiddenSingleInColumn() const {
    return findHiddenSingle(*this, columnCell);
}

THint TSD::FindHiddenSingleInRow() const {
    return findHiddenSingle(*this, rowCell);
}

THint TSD::FindNakedSingle() const {
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            THint h;
            int count = 0;
            for (int k = 1; k <= 9; ++k)
                if (Cells[x][y].Candidates[k] != 0) {
                    ++count;
                    h = {x, y, k};
                }
            if (count == 1) return h;
        }
    return {};
}

THint TSD::FindHint() const {
    for (auto finder : {&TSD::FindHiddenSingleInBox, &TSD::FindHiddenSingleInColumn,
                        &TSD::FindHiddenSingleInRow, &TSD::FindNakedSingle}) {
        const THint h = (this->*finder)();
        if (h.Digit > 0) return h;
    }
    return {};
}

std::string TSD::valuesLine() const {
    std::string s(81, '0');
    for (int i = 0; i < 81; ++i)
        s[i] = char('0' + Cells[i % 9][i / 9].Value);
    return s;
}
