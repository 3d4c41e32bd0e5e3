// SPDX-License-Identifier: GPL-3.0-or-later
// Checks a puzzle bank and prints its givens table; exit status 0 only when every property holds.
//
// usage: bankcheck            checks the bank compiled into the game
//        bankcheck <file>     checks a bank file (one line of 81 digits per puzzle, LF endings)

#include "tools/bank/BankCheck.h"
#include "game/PuzzleBank.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    std::vector<std::string> lines;
    if (argc == 2) {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::cerr << "bankcheck: cannot read " << argv[1] << "\n";
            return 2;
        }
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!text.empty() && text.back() != '\n') {
            std::cerr << "bankcheck: the last line has no line end\n";
            return 1;
        }
        // Split on LF only, so that a CR left by another line-end convention shows up as a bad line.
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
    } else if (argc == 1) {
        for (int i = 0; i < game::kBankSize; ++i)
            lines.emplace_back(game::bankLine(i));
    } else {
        std::cerr << "usage: bankcheck [bank file]\n";
        return 2;
    }
    const bank::CheckReport report = bank::checkBank(lines);
    std::cout << bank::formatReport(report);
    return report.ok() ? 0 : 1;
}
