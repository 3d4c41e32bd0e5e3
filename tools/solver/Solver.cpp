// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/solver/Solver.h"

#include <bit>

namespace solver {
namespace {

constexpr uint16_t kAll = 0x1FF;

struct Tables {
    uint8_t units[27][9]{};
    uint8_t peers[81][20]{};
    uint8_t unitsOf[81][3]{};
    uint8_t bits[512]{};
};

constexpr Tables makeTables() {
    Tables t;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            t.units[i][j] = uint8_t(9 * i + j);                                            // row i
            t.units[9 + i][j] = uint8_t(9 * j + i);                                        // column i
            t.units[18 + i][j] = uint8_t(9 * (3 * (i / 3) + j / 3) + 3 * (i % 3) + j % 3); // box i
        }
    for (int u = 0; u < 27; ++u)
        for (int k = 0; k < 9; ++k)
            t.unitsOf[t.units[u][k]][u / 9] = uint8_t(u);
    for (int m = 1; m < 512; ++m)
        t.bits[m] = uint8_t(t.bits[m >> 1] + (m & 1));
    for (int c = 0; c < 81; ++c) {
        int n = 0;
        for (int p = 0; p < 81; ++p) {
            const bool sameRow = p / 9 == c / 9, sameCol = p % 9 == c % 9;
            const bool sameBox = p / 27 == c / 27 && (p % 9) / 3 == (c % 9) / 3;
            if (p != c && (sameRow || sameCol || sameBox)) t.peers[c][n++] = uint8_t(p);
        }
    }
    return t;
}

constexpr Tables kT = makeTables();

// cand holds the open digits of an empty cell as bits 0..8 and is 0 once the cell is filled;
// placed holds the digits already in each unit, so the unit scans need no test per cell.
struct State {
    uint16_t cand[81];
    uint16_t placed[27];
    uint8_t value[81];
    int filled;
};

// Pending cells whose candidates have shrunk to one bit. A cell enters at most twice per round
// (once by elimination, once by a hidden single), so 2 * 81 bounds it.
struct Pending {
    uint8_t cells[2 * 81];
    int n = 0;
    void push(int c) { cells[n++] = uint8_t(c); }
};

bool drain(State& s, Pending& q) {
    while (q.n > 0) {
        const int cell = q.cells[--q.n];
        if (s.value[cell] != 0) continue;
        const uint16_t m = s.cand[cell];
        const uint8_t* units = kT.unitsOf[cell];
        if (m == 0 || ((s.placed[units[0]] | s.placed[units[1]] | s.placed[units[2]]) & m) != 0) return false;
        s.value[cell] = uint8_t(std::countr_zero(m) + 1);
        s.cand[cell] = 0;
        s.placed[units[0]] |= m;
        s.placed[units[1]] |= m;
        s.placed[units[2]] |= m;
        ++s.filled;
        for (const uint8_t p : kT.peers[cell]) {
            const uint16_t before = s.cand[p];
            if ((before & m) == 0) continue;
            const uint16_t c = s.cand[p] = before & uint16_t(~m);
            if ((c & (c - 1)) == 0) {
                if (c == 0) return false;
                q.push(p);
            }
        }
    }
    return true;
}

// Removes candidate bits from one cell; -1 on an emptied cell, else whether anything changed.
inline int strike(State& s, Pending& q, int cell, uint16_t bits) {
    const uint16_t before = s.cand[cell];
    if ((before & bits) == 0) return 0;
    const uint16_t c = s.cand[cell] = before & uint16_t(~bits);
    if ((c & (c - 1)) == 0) {
        if (c == 0) return -1;
        q.push(cell);
    }
    return 1;
}

// Pointing and claiming: a digit that a box keeps to one row (column) segment leaves the rest of
// that row (column), and a digit that a row (column) keeps to one box leaves the rest of the box.
// Returns the number of cells changed, or -1 on a contradiction.
int lockedCandidates(State& s, Pending& q) {
    int changed = 0;
    for (int dir = 0; dir < 2; ++dir) {
        // cellAt(line, pos): dir 0 reads rows, dir 1 reads columns.
        auto cellAt = [dir](int line, int pos) { return dir == 0 ? 9 * line + pos : 9 * pos + line; };
        uint16_t seg[9][3];
        for (int line = 0; line < 9; ++line)
            for (int part = 0; part < 3; ++part)
                seg[line][part] = s.cand[cellAt(line, 3 * part)] | s.cand[cellAt(line, 3 * part + 1)] |
                                  s.cand[cellAt(line, 3 * part + 2)];
        for (int line = 0; line < 9; ++line) {
            const int chute = line / 3;
            for (int part = 0; part < 3; ++part) {
                const uint16_t here = seg[line][part];
                if (here == 0) continue;
                const uint16_t restOfLine = seg[line][(part + 1) % 3] | seg[line][(part + 2) % 3];
                const int l1 = 3 * chute + (line + 1) % 3, l2 = 3 * chute + (line + 2) % 3;
                const uint16_t restOfBox = seg[l1][part] | seg[l2][part];
                const uint16_t pointing = here & uint16_t(~restOfBox),
                               claiming = here & uint16_t(~restOfLine);
                if ((pointing & restOfLine) != 0)
                    for (int pos = 0; pos < 9; ++pos) {
                        if (pos / 3 == part) continue;
                        const int r = strike(s, q, cellAt(line, pos), pointing);
                        if (r < 0) return -1;
                        changed += r;
                    }
                if ((claiming & restOfBox) != 0)
                    for (const int other : {l1, l2})
                        for (int k = 0; k < 3; ++k) {
                            const int r = strike(s, q, cellAt(other, 3 * part + k), claiming);
                            if (r < 0) return -1;
                            changed += r;
                            seg[other][part] &= uint16_t(~claiming);
                        }
                if ((pointing & restOfLine) != 0) {
                    seg[line][(part + 1) % 3] &= uint16_t(~pointing);
                    seg[line][(part + 2) % 3] &= uint16_t(~pointing);
                }
            }
        }
    }
    return changed;
}

// Naked and hidden singles until neither finds anything, then locked candidates when asked for
// (they prune the search but are more than the single-candidate steps that solveBySingles answers
// for); false on a contradiction.
template <bool WithLockedCandidates> bool propagate(State& s, Pending& q) {
    for (;;) {
        if (!drain(s, q)) return false;
        if (s.filled == 81) return true;
        for (int u = 0; u < 27; ++u) {
            const uint8_t* unit = kT.units[u];
            uint16_t once = 0, twice = 0;
            for (int k = 0; k < 9; ++k) {
                const uint16_t m = s.cand[unit[k]];
                twice |= once & m;
                once |= m;
            }
            if ((once | s.placed[u]) != kAll) return false;
            uint16_t hidden = once & uint16_t(~twice);
            while (hidden != 0) {
                const uint16_t bit = hidden & uint16_t(-hidden);
                hidden ^= bit;
                for (int k = 0; k < 9; ++k) {
                    const uint8_t c = unit[k];
                    if ((s.cand[c] & bit) != 0) {
                        if (s.cand[c] != bit) {
                            s.cand[c] = bit;
                            q.push(c);
                        }
                        break;
                    }
                }
            }
        }
        if (q.n == 0) {
            if (!WithLockedCandidates) return true;
            const int lines = lockedCandidates(s, q);
            if (lines < 0) return false;
            if (lines == 0) return true;
        }
    }
}

bool start(const Grid& puzzle, State& s, Pending& q) {
    for (int i = 0; i < 81; ++i) {
        s.cand[i] = kAll;
        s.value[i] = 0;
    }
    for (uint16_t& p : s.placed)
        p = 0;
    s.filled = 0;
    for (int i = 0; i < 81; ++i)
        if (puzzle[i] != 0) {
            // Singles among the givens may have filled this cell already.
            if (s.value[i] != 0) {
                if (s.value[i] != puzzle[i]) return false;
                continue;
            }
            const uint16_t bit = uint16_t(1u << (puzzle[i] - 1));
            if ((s.cand[i] & bit) == 0) return false;
            s.cand[i] = bit;
            q.push(i);
            // Drain at once so that a clashing given is seen before its peers are overwritten.
            if (!drain(s, q)) return false;
        }
    return true;
}

struct Search {
    int limit;
    int found = 0;
    Grid* first;

    void run(State& s, Pending& q) {
        if (!propagate<true>(s, q)) return;
        if (s.filled == 81) {
            if (found++ == 0 && first != nullptr)
                for (int i = 0; i < 81; ++i)
                    (*first)[i] = s.value[i];
            return;
        }
        // Fewest candidates first keeps the tree narrow; two is the least an open cell can have here.
        int best = -1, bestCount = 10;
        for (int i = 0; i < 81 && bestCount > 2; ++i)
            if (s.value[i] == 0) {
                const int n = kT.bits[s.cand[i]];
                if (n < bestCount) {
                    bestCount = n;
                    best = i;
                }
            }
        uint16_t open = s.cand[best];
        while (open != 0 && found < limit) {
            const uint16_t bit = open & uint16_t(-open);
            open ^= bit;
            State t = s;
            Pending tq;
            t.cand[best] = bit;
            tq.push(best);
            run(t, tq);
        }
    }
};

} // namespace

bool parseLine(std::string_view line, Grid& grid) {
    if (line.size() != 81) return false;
    for (int i = 0; i < 81; ++i) {
        if (line[i] < '0' || line[i] > '9') return false;
        grid[i] = uint8_t(line[i] - '0');
    }
    return true;
}

std::string toLine(const Grid& grid) {
    std::string s(81, '0');
    for (int i = 0; i < 81; ++i)
        s[i] = char('0' + grid[i]);
    return s;
}

int countGivens(const Grid& grid) {
    int n = 0;
    for (const uint8_t v : grid)
        n += v != 0;
    return n;
}

bool givensClash(const Grid& grid) {
    for (const auto& unit : kT.units) {
        unsigned seen = 0;
        for (const uint8_t c : unit) {
            if (grid[c] == 0) continue;
            const unsigned bit = 1u << grid[c];
            if ((seen & bit) != 0) return true;
            seen |= bit;
        }
    }
    return false;
}

int countSolutions(const Grid& puzzle, int limit, Grid* firstSolution) {
    State s;
    Pending q;
    if (limit <= 0 || !start(puzzle, s, q)) return 0;
    Search search{limit, 0, firstSolution};
    search.run(s, q);
    return search.found;
}

bool solveBySingles(const Grid& puzzle, Grid* result) {
    State s;
    Pending q;
    bool ok = start(puzzle, s, q) && propagate<false>(s, q) && s.filled == 81;
    if (result != nullptr)
        for (int i = 0; i < 81; ++i)
            (*result)[i] = s.value[i];
    return ok;
}

} // namespace solver
