// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace game {

// The fixed bank: five blocks of 100 lines, one per level, then two lines no level draws.
constexpr int kBankSize = 502;

// 0 <= index <= 501; the 81-character puzzle line.
std::string_view bankLine(int index);

// A line of the level's block: r uniform in 0..99 from a freshly clock-seeded source, then
// r + 100 * (level - 1). A level outside 1..5 is taken as the nearest valid one, so a damaged
// profile can never reach past the blocks.
int drawLineIndex(int level);

} // namespace game
