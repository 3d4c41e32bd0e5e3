#include "game/GameRules.h"

#include "game/Levels.h"

namespace game {

bool isNewBestTime(const TProfile& profile, int32_t elapsed) {
    return profile.MinTime == kNoBestTime || elapsed < profile.MinTime;
}

bool earnsLevelUp(const TProfile& profile) {
    return profile.Streak > 2 && profile.Level < kMaxLevel;
}

QString clockText(int32_t elapsed) {
    const int32_t seconds = elapsed < 0 ? 0 : elapsed;
    return QStringLiteral("%1:%2:%3")
        .arg((seconds / 3600) % 24, 2, 10, QLatin1Char('0'))
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace game
