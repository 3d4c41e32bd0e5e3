// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/solver/Solver.h"

#include <array>
#include <cstdint>

namespace solver {

// One of the validity-keeping rearrangements of a Sudoku: optional transposition, then row r of
// the result is row rowOf[r] of the source and column c is column colOf[c], then every digit d
// becomes digit[d]. rowOf and colOf must keep bands (stacks) together: rowOf[r] / 3 is the same
// for the three rows of a band.
struct Transform {
    bool transpose = false;
    std::array<uint8_t, 9> rowOf{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::array<uint8_t, 9> colOf{0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::array<uint8_t, 10> digit{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}; // digit[0] stays 0
};

Grid applyTransform(const Grid& grid, const Transform& t);

// The same value for any two puzzles that are one puzzle under a Transform; different puzzles
// share it only rarely, so equal fingerprints are settled by isIsomorphic.
uint64_t fingerprint(const Grid& grid);

// True when some Transform turns a into b (exact search).
bool isIsomorphic(const Grid& a, const Grid& b);

} // namespace solver
