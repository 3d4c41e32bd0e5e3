// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/Player.h"

#include "game/GameRules.h"
#include "game/ProfileCodec.h"
#include "game/Random.h"

#include <utility>

namespace game {

Player::Player(ProfileStore& store, Hooks hooks) : store_(store), hooks_(std::move(hooks)) {}

const ProfileReport& Player::load(const TProfile& firstStart) {
    FProfile = store_.load(firstStart);
    return store_.report();
}

void Player::SaveProfile() {
    // A store left alone is never written; the player was told so when that was found.
    if (store_.report().trouble != ProfileTrouble::None) return;
    // The game goes on with the record in memory whatever happens here, and the next save writes
    // it whole.
    if (store_.save(FProfile)) return;
    const QString error = store_.errorString();
    const bool leftAlone = store_.report().trouble != ProfileTrouble::None;
    if (!leftAlone && failuresTold_.contains(error)) return;
    failuresTold_.insert(error);
    if (hooks_.saveFailed) hooks_.saveFailed(store_.report(), error);
}

bool Player::drawIdIfNeeded() {
    if (FProfile.UID != kNoUid) return false;
    FProfile.UID = drawUniform(kMinUid, kMaxUid);
    SaveProfile();
    return true;
}

NicknameVerdict Player::setNickname(const QString& boxText) {
    const NicknameCheck check = checkNickname(boxText);
    if (check.verdict == NicknameVerdict::Accepted) {
        setProfileName(FProfile, check.gbk);
        SaveProfile();
    }
    return check.verdict;
}

void Player::resetStreak() {
    FProfile.Streak = 0;
    SaveProfile();
}

void Player::countSolve() {
    FProfile.Streak = streakAfterSolve(FProfile.Streak);
    SaveProfile();
}

bool Player::recordTime(int32_t elapsed) {
    if (!isNewBestTime(FProfile, elapsed)) return false;
    FProfile.MinTime = elapsed;
    if (hooks_.signBestTime) hooks_.signBestTime(FProfile);
    SaveProfile();
    return true;
}

void Player::raiseLevel() {
    FProfile.Level += 1;
    FProfile.Streak = 0;
    SaveProfile();
}

} // namespace game
