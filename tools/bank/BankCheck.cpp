// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/bank/BankCheck.h"

#include "game/PuzzleLoader.h"
#include "model/TSD.h"
#include "tools/solver/Solver.h"
#include "tools/solver/Symmetry.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace bank {

// Checks a puzzle bank and builds its report. checkBank parses every line and flags malformed,
// clashing, unsolvable or ambiguous lines and any missing fixed puzzle. It then groups well-formed
// lines by fingerprint to find exact repeats and symmetric copies. Last, it fills per-block givens
// statistics with blockStats and counts the lines solvableByHints finishes. Faults collect as
// sentences in the report, and formatReport turns the statistics and faults into text.
GivensStats blockStats(const std::vector<std::string>& lines, int block) {
    std::vector<int> counts;
    for (int i = kBlockSize * (block - 1); i < kBlockSize * block && i < int(lines.size()); ++i)
        counts.push_back(int(
            std::count_if(lines[i].begin(), lines[i].end(), [](char c) { return c >= '1' && c <= '9'; })));
    GivensStats s;
    // A block wholly past the end of the lines keeps a default GivensStats, which is still
    // compared against the table.
    if (counts.empty()) return s;
    std::sort(counts.begin(), counts.end());
    const int n = int(counts.size());
    int sum = 0;
    for (const int c : counts) {
        sum += c;
        s.atLeast30 += c >= 30;
        s.atMost20 += c <= 20;
    }
    s.fewest = counts.front();
    s.most = counts.back();
    // The mean is kept in hundredths and rounded half up without floating point: n = 3, sum = 70
    // gives (14000 + 3) / 6 = 2333, printed as 23.33.
    s.meanHundredths = (200 * sum + n) / (2 * n); // rounded half up
    // Twice the median stays an integer: for n = 4 it is counts[1] + counts[2], and for n = 3 it
    // is 2 * counts[1].
    s.medianTwice = counts[(n - 1) / 2] + counts[n / 2];
    return s;
}

bool solvableByHints(std::string_view line) {
    solver::Grid puzzle, solution;
    // Counting stops at 2, so exactly 1 means a unique solution, which is also captured for the
    // final comparison.
    if (!solver::parseLine(line, puzzle) || solver::countSolutions(puzzle, 2, &solution) != 1) return false;
    TSD grid;
    game::loadGivens(grid, line);
    // Each step places at most one digit, so 81 steps bound the loop; a hint with Digit 0 means
    // none was found.
    for (int step = 0; step < 81; ++step) {
        const THint h = grid.FindHint();
        if (h.Digit == 0) break;
        grid.PlaceDigit(h.Col, h.Row, h.Digit);
    }
    // A grid left partly filled, or filled with a wrong digit, fails this whole-line comparison.
    return grid.valuesLine() == solver::toLine(solution);
}

namespace {

std::string lineName(int i) {
    return "line " + std::to_string(i);
}

} // namespace

CheckReport checkBank(const std::vector<std::string>& lines) {
    CheckReport report;
    auto problem = [&](std::string text) { report.problems.push_back(std::move(text)); };

    if (lines.size() != size_t(kLines))
        problem("the bank has " + std::to_string(lines.size()) + " lines, not " + std::to_string(kLines));

    std::vector<solver::Grid> grids(lines.size());
    std::vector<bool> wellFormed(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Malformed lines stay out of the symmetry search and the hint count, so in block 1 they
        // are reported a second time as not finishable.
        if (!solver::parseLine(lines[i], grids[i])) {
            problem(lineName(int(i)) + " is not 81 digits");
            continue;
        }
        wellFormed[i] = true;
        // Clashing lines are still well formed, so they still take part in the repeat search.
        if (solver::givensClash(grids[i])) {
            problem(lineName(int(i)) + " has clashing givens");
            continue;
        }
        const int solutions = solver::countSolutions(grids[i], 2);
        if (solutions != 1)
            problem(lineName(int(i)) + (solutions == 0 ? " has no solution" : " has more than one solution"));
    }

    for (const FixedLine& f : kFixedLines)
        if (f.index >= int(lines.size()) || lines[f.index] != f.line)
            problem(lineName(f.index) + " is not the fixed puzzle " + f.line);

    // A symmetry keeps the fingerprint, so only lines that share one need the exact search.
    std::map<uint64_t, std::vector<int>> byFingerprint;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!wellFormed[i]) continue;
        // Each line is compared only with earlier lines that share its fingerprint before it joins
        // them, so each pair is reported once, with the later line named first.
        auto& same = byFingerprint[solver::fingerprint(grids[i])];
        for (const int j : same) {
            if (lines[j] == lines[i])
                problem(lineName(int(i)) + " repeats " + lineName(j));
            else if (solver::isIsomorphic(grids[j], grids[i]))
                problem(lineName(int(i)) + " is " + lineName(j) + " under a symmetry");
        }
        same.push_back(int(i));
    }

    for (int b = 1; b <= kBlocks; ++b) {
        report.stats[b - 1] = blockStats(lines, b);
        if (report.stats[b - 1] != kBlockStats[b - 1])
            problem("the givens of block " + std::to_string(b) + " do not match the table");
        for (int i = kBlockSize * (b - 1); i < kBlockSize * b && i < int(lines.size()); ++i) {
            // A failure to finish with hints is a fault only in block 1; other blocks are just
            // counted.
            if (wellFormed[i] && solvableByHints(lines[i]))
                ++report.hintSolvable[b - 1];
            else if (b == 1)
                problem(lineName(i) + " of block 1 cannot be finished with hints alone");
        }
    }
    return report;
}

std::string formatReport(const CheckReport& report) {
    std::string out = "block  fewest   mean  median  most  >=30  <=20  hints-only\n";
    char row[128];
    for (int b = 0; b < kBlocks; ++b) {
        const GivensStats& s = report.stats[b];
        // The median prints with one decimal, so a medianTwice of 45 shows as 22.5.
        std::snprintf(row, sizeof row, "%5d  %6d  %5d.%02d  %6.1f  %4d  %4d  %4d  %10d\n", b + 1, s.fewest,
                      s.meanHundredths / 100, s.meanHundredths % 100, s.medianTwice / 2.0, s.most,
                      s.atLeast30, s.atMost20, report.hintSolvable[b]);
        out += row;
    }
    for (const std::string& p : report.problems)
        out += "FAULT: " + p + "\n";
    out += report.ok() ? "all properties hold\n" : std::to_string(report.problems.size()) + " fault(s)\n";
    return out;
}

} // namespace bank
