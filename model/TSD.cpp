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
    if (d == 0)
        return;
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

void TSD::RemoveCandidate(int32_t x, int32_t y, int32_t d) { Cells[x][y].Candidates[d] = 0; }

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

int32_t TSD::FindConflicts() {
    for (auto& column : Cells)
        for (auto& cell : column)
            cell.Conflict = 0;
    int32_t result = 0;
    // Each unit remembers where it last saw every digit, so that every repeat marks both the
    // new cell and the last one: all occurrences of a repeated digit end up marked.
    auto mark = [&](TCell& cell, TCell& earlier) {
        result = 1;
        cell.Conflict = cell.Value;
        earlier.Conflict = earlier.Value;
    };
    for (int x = 0; x < 9; ++x) {
        int last[10];
        for (int& e : last)
            e = -1;
        for (int y = 0; y < 9; ++y) {
            const int v = Cells[x][y].Value;
            if (v == 0)
                continue;
            if (last[v] != -1)
                mark(Cells[x][y], Cells[x][last[v]]);
            last[v] = y;
        }
    }
    for (int y = 0; y < 9; ++y) {
        int last[10];
        for (int& e : last)
            e = -1;
        for (int x = 0; x < 9; ++x) {
            const int v = Cells[x][y].Value;
            if (v == 0)
                continue;
            if (last[v] != -1)
                mark(Cells[x][y], Cells[last[v]][y]);
            last[v] = x;
        }
    }
    for (int bx = 0; bx < 3; ++bx)
        for (int by = 0; by < 3; ++by) {
            int lastX[10], lastY[10];
            for (int k = 0; k < 10; ++k)
                lastX[k] = lastY[k] = -1;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const int x = 3 * bx + i, y = 3 * by + j;
                    const int v = Cells[x][y].Value;
                    if (v == 0)
                        continue;
                    if (lastX[v] != -1)
                        mark(Cells[x][y], Cells[lastX[v]][lastY[v]]);
                    lastX[v] = x;
                    lastY[v] = y;
                }
        }
    return result;
}

THint TSD::FindHiddenSingleInBox() const {
    for (int bx = 0; bx < 3; ++bx)
        for (int by = 0; by < 3; ++by)
            for (int d = 1; d <= 9; ++d) {
                THint h;
                int count = 0;
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        if (Cells[3 * bx + i][3 * by + j].Candidates[d] != 0) {
                            ++count;
                            h.Col = 3 * bx + i;
                            h.Row = 3 * by + j;
                        }
                if (count == 1) {
                    h.Digit = d;
                    return h;
                }
            }
    return {};
}

THint TSD::FindHiddenSingleInColumn() const {
    for (int x = 0; x < 9; ++x)
        for (int d = 1; d <= 9; ++d) {
            THint h;
            int count = 0;
            for (int y = 0; y < 9; ++y)
                if (Cells[x][y].Candidates[d] != 0) {
                    ++count;
                    h.Col = x;
                    h.Row = y;
                }
            if (count == 1) {
                h.Digit = d;
                return h;
            }
        }
    return {};
}

THint TSD::FindHiddenSingleInRow() const {
    for (int y = 0; y < 9; ++y)
        for (int d = 1; d <= 9; ++d) {
            THint h;
            int count = 0;
            for (int x = 0; x < 9; ++x)
                if (Cells[x][y].Candidates[d] != 0) {
                    ++count;
                    h.Col = x;
                    h.Row = y;
                }
            if (count == 1) {
                h.Digit = d;
                return h;
            }
        }
    return {};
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
            if (count == 1)
                return h;
        }
    return {};
}

THint TSD::FindHint() const {
    for (auto finder : {&TSD::FindHiddenSingleInBox, &TSD::FindHiddenSingleInColumn, &TSD::FindHiddenSingleInRow,
                        &TSD::FindNakedSingle}) {
        const THint h = (this->*finder)();
        if (h.Digit > 0)
            return h;
    }
    return {};
}

std::string TSD::valuesLine() const {
    std::string s(81, '0');
    for (int i = 0; i < 81; ++i)
        s[i] = char('0' + Cells[i % 9][i / 9].Value);
    return s;
}
