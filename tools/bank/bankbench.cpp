// SPDX-License-Identifier: GPL-3.0-or-later
// Measures the uniqueness check (count solutions up to 2) on one thread.
//
// usage: bankbench [17-clue file [how many lines]]
// The bank compiled into the game is always measured; the 17-clue file defaults to none.

#include "game/PuzzleBank.h"
#include "tools/solver/Solver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Repeats whole passes until at least a second has gone by, so that short sets still give a
// steady figure. The rate is given per second of this process's processor time as well, which
// other work on a busy machine disturbs less than the wall clock.
void measure(const char* name, const std::vector<solver::Grid>& puzzles) {
    using Clock = std::chrono::steady_clock;
    long long checked = 0;
    int notUnique = 0, passes = 0;
    const auto begin = Clock::now();
    const std::clock_t cpuBegin = std::clock();
    double seconds = 0;
    do {
        for (const solver::Grid& g : puzzles)
            notUnique += solver::countSolutions(g, 2) != 1;
        checked += static_cast<long long>(puzzles.size());
        ++passes;
        seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    } while (seconds < 1.0);
    const double cpu = double(std::clock() - cpuBegin) / CLOCKS_PER_SEC;
    std::printf(
        "%-17s %6zu puzzles x %3d passes: wall %.3f s = %7.0f puzzles/s; cpu %.3f s = %7.0f puzzles/s "
        "(%.2f us each); %d not unique\n",
        name, puzzles.size(), passes, seconds, double(checked) / seconds, cpu, double(checked) / cpu,
        1e6 * cpu / double(checked), notUnique / passes);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<solver::Grid> bankGrids;
    for (int i = 0; i < game::kBankSize; ++i) {
        solver::Grid g;
        solver::parseLine(game::bankLine(i), g);
        bankGrids.push_back(g);
    }
    measure("bank", bankGrids);

    if (argc >= 2) {
        const long limit = argc >= 3 ? std::strtol(argv[2], nullptr, 10) : 10000;
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "bankbench: cannot read %s\n", argv[1]);
            return 2;
        }
        std::vector<solver::Grid> grids;
        std::string line;
        while (long(grids.size()) < limit && std::getline(in, line)) {
            solver::Grid g;
            if (solver::parseLine(line, g)) grids.push_back(g);
        }
        measure("17-clue puzzles", grids);
    }
    return 0;
}
