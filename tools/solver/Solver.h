// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace solver {

// Cell i is row i / 9, column i % 9; 0 is an empty cell, 1..9 a digit.
using Grid = std::array<uint8_t, 81>;

// False unless the line is exactly 81 characters of '0'..'9'.
bool parseLine(std::string_view line, Grid& grid);
std::string toLine(const Grid& grid);
int countGivens(const Grid& grid);

// True when a digit repeats among the givens of a row, column or box.
bool givensClash(const Grid& grid);

// Number of solutions, stopping at limit (so 2 answers "more than one"). A clashing grid has 0.
// The first solution found is written to firstSolution when one exists.
int countSolutions(const Grid& puzzle, int limit = 2, Grid* firstSolution = nullptr);

// Fills what naked and hidden singles alone can reach, with no guessing. Returns true when the
// grid ends full; result holds the grid as far as it got. The closure of singles does not depend
// on the order they are applied in, so this answers for any single-candidate hint sequence.
bool solveBySingles(const Grid& puzzle, Grid* result = nullptr);

} // namespace solver
