// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/GameRules.h"

#include "game/Levels.h"

#include <limits>

namespace game {

bool isNewBestTime(const TProfile& profile, int32_t elapsed) {
    // A tie keeps the stored time, and any counted time replaces a stored one the clock does not
    // count.
    return isClockTime(elapsed) && (!isClockTime(profile.MinTime) || elapsed < profile.MinTime);
}

int32_t streakAfterSolve(int32_t streak) {
    if (streak < 0) return 1;
    // At the int32 top the streak stays put, since adding one there would overflow.
    return streak == std::numeric_limits<int32_t>::max() ? streak : streak + 1;
}

bool earnsLevelUp(const TProfile& profile) {
    return profile.Streak > 2 && profile.Level < kMaxLevel;
}

QString clockText(int32_t elapsed) {
    // Negative counts show as 00:00:00, and 90061 seconds shows 01:01:01 because its 25 hours wrap
    // to 1.
    const int32_t seconds = elapsed < 0 ? 0 : elapsed;
    return QStringLiteral("%1:%2:%3")
        .arg((seconds / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace game
