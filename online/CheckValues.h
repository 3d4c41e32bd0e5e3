// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/TProfile.h"

#include <cstdint>

namespace online {

// The check values that tie an uploaded level and best time to the profile that earned them.
// The game stores them with every new best time; the upload and the game server recompute them.
int32_t checkValue1(int32_t level, int32_t minTime);
int32_t checkValue2(int32_t minTime);

// Sets Abc1 and Abc2 for the profile's Level and MinTime, as a new best time does.
void signBestTime(TProfile& profile);

// The profile of a player's first start: level 1, no best time, no rank, no id yet, no name,
// and check values that match, so that an upload is not refused before the first solve.
TProfile firstStartProfile();

} // namespace online
