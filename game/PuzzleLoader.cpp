// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/PuzzleLoader.h"

namespace game {

void loadGivens(TSD& grid, std::string_view line) {
    grid.Reset();
    for (int p = 0; p < 81 && p < int(line.size()); ++p) {
        const char c = line[p];
        if (c < '0' || c > '9') continue;
        const int d = c - '0';
        // Position p is column p % 9 and row p / 9, so p = 10 is cell (1, 1); PlaceDigit skips 0,
        // yet Given is still set to 0.
        grid.PlaceDigit(p % 9, p / 9, d);
        grid.Cells[p % 9][p / 9].Given = d;
    }
}

} // namespace game
