#pragma once

#include "game/TProfile.h"

#include <QString>

#include <cstdint>

namespace game {

// A solve in `elapsed` seconds is a new best when there is none yet or it beats the old one.
bool isNewBestTime(const TProfile& profile, int32_t elapsed);

// Three solves in a row raise the level, up to the top level.
bool earnsLevelUp(const TProfile& profile);

// The clock label: "hh:nn:ss" of the game's elapsed seconds, hours counted modulo 24. It shows
// the same count as the status bar, so the two never disagree.
QString clockText(int32_t seconds);

} // namespace game
