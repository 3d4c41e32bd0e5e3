// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/PuzzleBank.h"

#include "game/Levels.h"
#include "game/Random.h"

#include <algorithm>

namespace game {

// Generated at build time from resources/puzzles.txt (see PuzzleBank.cmake).
extern const char kBankLines[kBankSize][82];

std::string_view bankLine(int index) {
    return {kBankLines[index], 81};
}

int drawLineIndex(int level) {
    const int r = drawUniform(0, 99);
    return r + 100 * (std::clamp(level, kMinLevel, kMaxLevel) - 1);
}

} // namespace game
