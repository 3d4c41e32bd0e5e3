#include "tools/solver/Solver.h"

#include <bit>

namespace solver {
namespace {

constexpr uint16_t kAll = 0x1FF;

struct Tables {
    uint8_t units[27][9]{};
    uint8_t peers[81][20]{};
};

constexpr Tables makeTables() {
    Tables t;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            t.units[i][j] = uint8_t(9 * i + j);                                     // row i
            t.units[9 + i][j] = uint8_t(9 * j + i);                                 // column i
            t.units[18 + i][j] = uint8_t(9 * (3 * (i / 3) + j / 3) + 3 * (i % 3) + j % 3); // box i
        }
    for (int c = 0; c < 81; ++c) {
        int n = 0;
        for (int p = 0; p < 81; ++p) {
            const bool sameRow = p / 9 == c / 9, sameCol = p % 9 == c % 9;
            const bool sameBox = p / 27 == c / 27 && (p % 9) / 3 == (c % 9) / 3;
            if (p != c && (sameRow || sameCol || sameBox))
                t.peers[c][n++] = uint8_t(p);
        }
    }
    return t;
}

constexpr Tables kT = makeTables();

// cand holds the open digits of an empty cell as bits 0..8; a filled cell keeps its digit's bit.
struct State {
    uint16_t cand[81];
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
        if (s.value[cell] != 0)
            continue;
        const uint16_t m = s.cand[cell];
        if (m == 0)
            return false;
        s.value[cell] = uint8_t(std::countr_zero(m) + 1);
        ++s.filled;
        for (const uint8_t p : kT.peers[cell]) {
            if ((s.cand[p] & m) == 0)
                continue;
            if (s.value[p] != 0)
                return false;
            const uint16_t c = s.cand[p] &= uint16_t(~m);
            if (c == 0)
                return false;
            if ((c & (c - 1)) == 0)
                q.push(p);
        }
    }
    return true;
}

// Naked and hidden singles until neither finds anything; false on a contradiction.
bool propagate(State& s, Pending& q) {
    for (;;) {
        if (!drain(s, q))
            return false;
        if (s.filled == 81)
            return true;
        for (const auto& unit : kT.units) {
            uint16_t once = 0, twice = 0, placed = 0;
            for (const uint8_t c : unit) {
                const uint16_t m = s.cand[c];
                if (s.value[c] != 0) {
                    placed |= m;
                } else {
                    twice |= once & m;
                    once |= m;
                }
            }
            if ((once | placed) != kAll)
                return false;
            uint16_t hidden = once & uint16_t(~twice) & uint16_t(~placed);
            while (hidden != 0) {
                const uint16_t bit = hidden & uint16_t(-hidden);
                hidden ^= bit;
                for (const uint8_t c : unit)
                    if (s.value[c] == 0 && (s.cand[c] & bit) != 0) {
                        if (s.cand[c] != bit) {
                            s.cand[c] = bit;
                            q.push(c);
                        }
                        break;
                    }
            }
        }
        if (q.n == 0)
            return true;
    }
}

bool start(const Grid& puzzle, State& s, Pending& q) {
    for (int i = 0; i < 81; ++i) {
        s.cand[i] = kAll;
        s.value[i] = 0;
    }
    s.filled = 0;
    for (int i = 0; i < 81; ++i)
        if (puzzle[i] != 0) {
            const uint16_t bit = uint16_t(1u << (puzzle[i] - 1));
            if ((s.cand[i] & bit) == 0)
                return false;
            s.cand[i] = bit;
            q.push(i);
            // Drain at once so that a clashing given is seen before its peers are overwritten.
            if (!drain(s, q))
                return false;
        }
    return true;
}

struct Search {
    int limit;
    int found = 0;
    Grid* first;

    void run(State& s, Pending& q) {
        if (!propagate(s, q))
            return;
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
                const int n = std::popcount(unsigned(s.cand[i]));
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
    if (line.size() != 81)
        return false;
    for (int i = 0; i < 81; ++i) {
        if (line[i] < '0' || line[i] > '9')
            return false;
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
            if (grid[c] == 0)
                continue;
            const unsigned bit = 1u << grid[c];
            if ((seen & bit) != 0)
                return true;
            seen |= bit;
        }
    }
    return false;
}

int countSolutions(const Grid& puzzle, int limit, Grid* firstSolution) {
    State s;
    Pending q;
    if (limit <= 0 || !start(puzzle, s, q))
        return 0;
    Search search{limit, 0, firstSolution};
    search.run(s, q);
    return search.found;
}

bool solveBySingles(const Grid& puzzle, Grid* result) {
    State s;
    Pending q;
    bool ok = start(puzzle, s, q) && propagate(s, q) && s.filled == 81;
    if (result != nullptr)
        for (int i = 0; i < 81; ++i)
            (*result)[i] = s.value[i];
    return ok;
}

} // namespace solver
