// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/TSD.h"

#include <string_view>

namespace game {

// The loader's half of starting a game: Reset, then every digit of the line placed and written
// into Given (0 for an empty cell, clearing the last puzzle's given). Characters past the 81st
// are not read; a character that is not a digit leaves its cell as Reset left it.
void loadGivens(TSD& grid, std::string_view line);

} // namespace game
