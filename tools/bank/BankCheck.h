// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/bank/BankTargets.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace bank {

// Block b (1..5) of the lines; lines past the end count as missing.
GivensStats blockStats(const std::vector<std::string>& lines, int block);

// Loads the line as a game does and presses the hint command until it finds nothing; true when
// that fills the grid with the puzzle's one solution.
bool solvableByHints(std::string_view line);

struct CheckReport {
    std::vector<std::string> problems; // one readable sentence per fault; empty when the bank is sound
    std::array<GivensStats, kBlocks> stats{};
    std::array<int, kBlocks> hintSolvable{}; // per block, the lines the hint command alone finishes
    bool ok() const { return problems.empty(); }
};

// Every property a bank must have: 502 lines of 81 digits, givens that never clash, one solution
// each, no line twice and no two lines one puzzle under a Sudoku symmetry, the fixed lines in
// place, the givens table per block, and block 1 finished by hints alone.
CheckReport checkBank(const std::vector<std::string>& lines);

// The statistics as a plain-text table, with the hint-solvable count per block.
std::string formatReport(const CheckReport& report);

} // namespace bank
