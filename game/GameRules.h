// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/TProfile.h"

#include <QString>

#include <cstdint>

namespace game {

// A solve in `elapsed` seconds (a time the clock counts) is a new best when there is none yet, the
// stored one is no time the clock counts, or it beats the stored one.
bool isNewBestTime(const TProfile& profile, int32_t elapsed);

// The streak after one more solve. It stops at its top instead of wrapping to a negative count, and
// a negative one (a damaged file) counts as none, so three solves always reach a level-up.
int32_t streakAfterSolve(int32_t streak);

// Three solves in a row raise the level, up to the top level.
bool earnsLevelUp(const TProfile& profile);

// The clock label: "hh:nn:ss" of the game's elapsed seconds, hours counted modulo 24. It shows
// the same count as the status bar, so the two never disagree.
QString clockText(int32_t seconds);

} // namespace game
