// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Levels.h"

namespace game {
namespace {
struct LevelText {
    std::string_view name;
    std::string_view title;
};
// Titles of levels 3 to 5 begin with their digit; those of 1 and 2 do not. Shown as written.
constexpr LevelText kLevels[] = {
    {"初级", "新手上路"},   {"中级", "初入奇门"},  {"高级", "3奇门九数"},
    {"骨灰", "4Tamlo神算"}, {"无级", "5独孤求解"},
};
} // namespace

std::string_view levelName(int level) {
    return level >= kMinLevel && level <= kMaxLevel ? kLevels[level - 1].name : std::string_view{};
}

std::string_view levelTitle(int level) {
    return level >= kMinLevel && level <= kMaxLevel ? kLevels[level - 1].title : std::string_view{};
}

} // namespace game
