// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/solver/Symmetry.h"

#include <algorithm>
#include <vector>

namespace solver {
namespace {

// The 1296 ways to order nine lines while keeping the three groups of three together.
struct LineMaps {
    // Row n lists, for each of the nine result lines, the source line it reads from.
    uint8_t map[1296][9];
};

// Each of the 6^4 = 1296 combinations of one outer and three inner orders of {0,1,2} yields one
// map: outer[g] picks the source group for result group g, and inner[g] orders the lines inside
// it. For example, outer {1,0,2} with all inner orders {0,1,2} gives {3,4,5,0,1,2,6,7,8}.
LineMaps makeLineMaps() {
    static constexpr uint8_t perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    LineMaps m{};
    int n = 0;
    for (const auto& outer : perms)
        for (const auto& in0 : perms)
            for (const auto& in1 : perms)
                for (const auto& in2 : perms) {
                    // inner[g] belongs to the result's group g, not to the source group outer[g].
                    const uint8_t* inner[3] = {in0, in1, in2};
                    for (int g = 0; g < 3; ++g)
                        for (int k = 0; k < 3; ++k)
                            m.map[n][3 * g + k] = uint8_t(3 * outer[g] + inner[g][k]);
                    ++n;
                }
    return m;
}

// The table is built once, on first use, and shared by every later call.
const LineMaps& lineMaps() {
    static const LineMaps maps = makeLineMaps();
    return maps;
}

Grid transposed(const Grid& g) {
    Grid t{};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            t[9 * c + r] = g[9 * r + c];
    return t;
}

// Scrambles the bits so that close inputs give far-apart values; the fingerprint folds colours and
// relations together through it.
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Colour refinement over the givens: each given's colour summarises how the others lie from it
// (same row / same band / elsewhere, the same for columns, same digit or not). Those relations
// survive every rearrangement except transposition, which swaps rows and columns; the caller
// takes the smaller value of both orientations.
uint64_t orientedFingerprint(const Grid& g) {
    struct Given {
        int r, c, d;
    };
    std::vector<Given> givens;
    for (int i = 0; i < 81; ++i)
        if (g[i] != 0) givens.push_back({i / 9, i % 9, g[i]});
    const size_t n = givens.size();
    // 0 for the same line, 1 for another line of the same group of three, 2 otherwise: rows 1 and
    // 2 give 1, rows 2 and 3 give 2.
    auto lineRel = [](int a, int b) { return a == b ? 0 : a / 3 == b / 3 ? 1 : 2; };
    std::vector<uint64_t> colour(n, 0), next(n), around;
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < n; ++i) {
            around.clear();
            for (size_t j = 0; j < n; ++j) {
                if (j == i) continue;
                // Encodes 0..17 without overlap: the row relation times 6, plus the column
                // relation times 2 (0..4), plus 1 when the digits match. Only digit equality
                // counts, so relabelling digits leaves it unchanged.
                const uint64_t rel =
                    uint64_t(lineRel(givens[i].r, givens[j].r) * 6 + lineRel(givens[i].c, givens[j].c) * 2 +
                             (givens[i].d == givens[j].d ? 1 : 0));
                around.push_back(mix(colour[j] * 31 + rel));
            }
            // Sorting makes the colour independent of the order the givens were listed in.
            std::sort(around.begin(), around.end());
            uint64_t h = mix(colour[i]);
            for (const uint64_t a : around)
                h = mix(h ^ a);
            next[i] = h;
        }
        colour.swap(next);
    }
    // The sorted colours are folded after n, so grids with different given counts start apart. An
    // empty grid hashes to mix(0).
    std::sort(colour.begin(), colour.end());
    uint64_t h = mix(n);
    for (const uint64_t c : colour)
        h = mix(h ^ c);
    return h;
}

// b must equal a read through rowOf and colOf, with empty cells matching empty cells and a digit
// map kept one-to-one both ways. A 1 in a paired once with 2 and later with 3 fails.
bool sameUpToRelabel(const Grid& a, const Grid& b, const uint8_t* rowOf, const uint8_t* colOf) {
    uint8_t to[10] = {}, from[10] = {};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            const uint8_t x = a[9 * rowOf[r] + colOf[c]], y = b[9 * r + c];
            if ((x == 0) != (y == 0)) return false;
            if (x == 0) continue;
            if (to[x] == 0 && from[y] == 0) {
                to[x] = y;
                from[y] = x;
            } else if (to[x] != y || from[y] != x) {
                return false;
            }
        }
    return true;
}

// A row map is tried only when each row's given count matches. A column map is tried only when
// each column's set of occupied rows matches b's. Digits are compared last.
bool isomorphicOriented(const Grid& a, const Grid& b) {
    const LineMaps& maps = lineMaps();
    int rowCountA[9] = {}, rowCountB[9] = {};
    uint16_t occB[9] = {}; // per column of b, the rows holding a given
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c) {
            rowCountA[r] += a[9 * r + c] != 0;
            rowCountB[r] += b[9 * r + c] != 0;
            if (b[9 * r + c] != 0) occB[c] |= uint16_t(1u << r);
        }
    for (const auto& rowOf : maps.map) {
        bool rowsFit = true;
        for (int r = 0; r < 9 && rowsFit; ++r)
            rowsFit = rowCountA[rowOf[r]] == rowCountB[r];
        if (!rowsFit) continue;
        uint16_t occA[9] = {};
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                if (a[9 * rowOf[r] + c] != 0) occA[c] |= uint16_t(1u << r);
        for (const auto& colOf : maps.map) {
            bool colsFit = true;
            for (int c = 0; c < 9 && colsFit; ++c)
                colsFit = occA[colOf[c]] == occB[c];
            if (colsFit && sameUpToRelabel(a, b, rowOf, colOf)) return true;
        }
    }
    return false;
}

} // namespace

// The source is transposed first; then out(r, c) takes src(rowOf[r], colOf[c]) through the digit
// table.
Grid applyTransform(const Grid& grid, const Transform& t) {
    const Grid src = t.transpose ? transposed(grid) : grid;
    Grid out{};
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            out[9 * r + c] = t.digit[src[9 * t.rowOf[r] + t.colOf[c]]];
    return out;
}

uint64_t fingerprint(const Grid& grid) {
    return std::min(orientedFingerprint(grid), orientedFingerprint(transposed(grid)));
}

bool isIsomorphic(const Grid& a, const Grid& b) {
    // The line maps never transpose, so a is also tried transposed.
    if (countGivens(a) != countGivens(b)) return false;
    return isomorphicOriented(a, b) || isomorphicOriented(transposed(a), b);
}

} // namespace solver
