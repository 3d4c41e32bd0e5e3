// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace game {

constexpr int kMinLevel = 1;
constexpr int kMaxLevel = 5;

// Name (status bar) and title (side panel) of a level, UTF-8; empty outside 1..5.
std::string_view levelName(int level);
std::string_view levelTitle(int level);

} // namespace game
