// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the puzzle bank: the fixed lines at their places, block 1 dug out of fresh solved grids
// so that single-candidate hints always finish it, blocks 2 to 5 made from the 17-clue pool by a
// random symmetry plus givens taken from the solution. Everything follows from kSeed and the
// pool, so a second run writes the same bytes.
//
// usage: bankgen <pool file> <output file>

#include "tools/bank/BankTargets.h"
#include "tools/bank/RandomTransform.h"
#include "tools/bank/Rng.h"
#include "tools/solver/Solver.h"
#include "tools/solver/Symmetry.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

using solver::Grid;

constexpr uint64_t kSeed = 0x536F7276696B6131ull;

// How many lines of each givens count every block holds, fixed lines included. Together they
// give exactly the block's row of the givens table (fewest, mean, median, most, >= 30, <= 20).
const std::vector<std::pair<int, int>> kHistogram[bank::kBlocks] = {
    {{41, 8}, {42, 19}, {43, 19}, {44, 20}, {45, 14}, {46, 9}, {47, 3}, {48, 3}, {49, 2}, {50, 2}, {51, 1}},
    {{17, 51}, {18, 2}, {19, 2}, {20, 1}, {21, 1}, {22, 3}, {23, 4}, {24, 5}, {25, 4}, {26, 4},
     {27, 4},  {28, 6}, {29, 5}, {30, 2}, {31, 1}, {32, 1}, {34, 1}, {36, 1}, {40, 1}, {46, 1}},
    {{17, 42},
     {18, 14},
     {19, 7},
     {20, 5},
     {21, 2},
     {22, 4},
     {23, 5},
     {24, 4},
     {25, 3},
     {26, 3},
     {27, 2},
     {28, 3},
     {29, 5},
     {30, 1}},
    {{17, 25}, {18, 4}, {19, 2}, {20, 2}, {21, 2}, {22, 3}, {23, 3}, {24, 4}, {25, 4}, {26, 8},
     {27, 8},  {28, 8}, {29, 8}, {30, 1}, {31, 2}, {32, 1}, {33, 2}, {34, 2}, {35, 1}, {36, 1},
     {38, 1},  {40, 1}, {41, 1}, {42, 1}, {44, 2}, {46, 1}, {48, 1}, {51, 1}},
    {{17, 20}, {18, 3},  {19, 2}, {20, 2},  {21, 4}, {22, 4}, {23, 5}, {24, 5},
     {25, 4},  {26, 11}, {27, 9}, {28, 12}, {29, 6}, {30, 2}, {31, 2}, {32, 2},
     {33, 1},  {34, 1},  {35, 1}, {36, 1},  {38, 1}, {40, 1}, {45, 1}},
};

[[noreturn]] void fail(const std::string& why) {
    std::cerr << "bankgen: " << why << "\n";
    std::exit(1);
}

// Givens counts for the free lines of block b (1..5), in the order they are handed out.
std::vector<int> freeTargets(int block, bank::Rng& rng) {
    std::vector<int> targets;
    for (const auto& [givens, count] : kHistogram[block - 1])
        targets.insert(targets.end(), size_t(count), givens);
    for (const bank::FixedLine& f : bank::kFixedLines) {
        if (f.index / bank::kBlockSize + 1 != block) continue;
        const auto it = std::find(targets.begin(), targets.end(), f.givens);
        if (it == targets.end())
            fail("the histogram of block " + std::to_string(block) + " has no room for line " +
                 std::to_string(f.index));
        targets.erase(it);
    }
    rng.shuffle(targets.begin(), targets.end());
    return targets;
}

// The lines taken so far, with their fingerprints, so that no new line is an old one in disguise.
class Accepted {
public:
    bool admit(const Grid& g) {
        auto& same = byFingerprint_[solver::fingerprint(g)];
        for (const int j : same)
            if (solver::isIsomorphic(grids_[j], g)) return false;
        same.push_back(int(grids_.size()));
        grids_.push_back(g);
        return true;
    }

private:
    std::vector<Grid> grids_;
    std::map<uint64_t, std::vector<int>> byFingerprint_;
};

Grid randomSolvedGrid(bank::Rng& rng) {
    // The diagonal boxes share no row or column, so any filling of them completes.
    Grid seed{};
    for (const int box : {0, 4, 8}) {
        uint8_t digits[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        rng.shuffle(digits, digits + 9);
        for (int k = 0; k < 9; ++k)
            seed[9 * (3 * (box / 3) + k / 3) + 3 * (box % 3) + k % 3] = digits[k];
    }
    Grid solved{};
    solver::countSolutions(seed, 1, &solved);
    return applyTransform(solved, bank::randomTransform(rng));
}

// Empties cells of the solved grid in a random order while singles alone still finish the grid;
// false when it gets stuck above the target.
bool digEasy(const Grid& solved, int target, bank::Rng& rng, Grid& out) {
    std::array<uint8_t, 81> order;
    std::iota(order.begin(), order.end(), uint8_t(0));
    rng.shuffle(order.begin(), order.end());
    out = solved;
    int givens = 81;
    for (const uint8_t cell : order) {
        if (givens == target) break;
        const uint8_t keep = out[cell];
        out[cell] = 0;
        if (solver::solveBySingles(out))
            --givens;
        else
            out[cell] = keep;
    }
    return givens == target;
}

// A disguised pool puzzle with givens added from its solution; one solution stays one solution.
Grid fromPool(const Grid& puzzle, int target, bank::Rng& rng) {
    Grid g = applyTransform(puzzle, bank::randomTransform(rng));
    Grid solution{};
    solver::countSolutions(g, 1, &solution);
    std::vector<uint8_t> empty;
    for (int i = 0; i < 81; ++i)
        if (g[i] == 0) empty.push_back(uint8_t(i));
    rng.shuffle(empty.begin(), empty.end());
    for (int k = 0; k < target - solver::countGivens(puzzle); ++k)
        g[empty[k]] = solution[empty[k]];
    return g;
}

std::vector<Grid> readPool(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(std::string("cannot read ") + path);
    std::vector<Grid> pool;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        Grid g;
        if (!solver::parseLine(line, g) || solver::countGivens(g) != 17 || solver::countSolutions(g, 2) != 1)
            fail(std::string(path) + ":" + std::to_string(n) + " is not a 17-clue puzzle with one solution");
        pool.push_back(g);
    }
    return pool;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) fail("usage: bankgen <pool file> <output file>");
    const std::vector<Grid> pool = readPool(argv[1]);

    bank::Rng rng(kSeed);
    std::vector<std::string> lines(bank::kLines);
    Accepted accepted;
    for (const bank::FixedLine& f : bank::kFixedLines) {
        Grid g;
        solver::parseLine(f.line, g);
        if (!accepted.admit(g)) fail("fixed line " + std::to_string(f.index) + " repeats another fixed line");
        lines[f.index] = f.line;
    }

    std::vector<size_t> poolOrder(pool.size());
    std::iota(poolOrder.begin(), poolOrder.end(), size_t(0));
    rng.shuffle(poolOrder.begin(), poolOrder.end());
    size_t nextPool = 0, poolRejected = 0, easyRetries = 0;

    for (int block = 1; block <= bank::kBlocks; ++block) {
        const std::vector<int> targets = freeTargets(block, rng);
        size_t t = 0;
        for (int i = bank::kBlockSize * (block - 1); i < bank::kBlockSize * block; ++i) {
            if (!lines[i].empty()) continue;
            const int target = targets.at(t++);
            for (;;) {
                Grid g;
                if (block == 1) {
                    if (!digEasy(randomSolvedGrid(rng), target, rng, g)) {
                        ++easyRetries;
                        continue;
                    }
                } else {
                    if (nextPool == poolOrder.size()) fail("the pool ran out");
                    g = fromPool(pool[poolOrder[nextPool++]], target, rng);
                }
                if (accepted.admit(g)) {
                    lines[i] = solver::toLine(g);
                    break;
                }
                if (block != 1) ++poolRejected;
            }
        }
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines)
        out << line << '\n';
    out.close();
    if (!out) fail(std::string("cannot write ") + argv[2]);
    std::cerr << "bankgen: wrote " << lines.size() << " lines; pool puzzles used " << nextPool << " of "
              << pool.size() << " (" << poolRejected << " set aside as repeats), easy grids redrawn "
              << easyRetries << "\n";
    return 0;
}
