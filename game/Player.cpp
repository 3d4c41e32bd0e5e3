#include "game/Player.h"

#include "game/GameRules.h"
#include "game/ProfileCodec.h"
#include "game/Random.h"

#include <utility>

namespace game {

Player::Player(ProfileStore& store, Hooks hooks) : FStore(store), FHooks(std::move(hooks)) {}

const ProfileReport& Player::load(const TProfile& firstStart) {
    FProfile = FStore.load(firstStart);
    return FStore.report();
}

void Player::SaveProfile() {
    // A store left alone is never written; the player was told so when that was found.
    if (FStore.report().trouble != ProfileTrouble::None) return;
    // The game goes on with the record in memory whatever happens here.
    if (!FStore.save(FProfile) && FHooks.saveFailed) FHooks.saveFailed(FStore.report(), FStore.errorString());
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
    FProfile.Streak += 1;
    SaveProfile();
}

bool Player::recordTime(int32_t elapsed) {
    if (!isNewBestTime(FProfile, elapsed)) return false;
    FProfile.MinTime = elapsed;
    if (FHooks.signBestTime) FHooks.signBestTime(FProfile);
    SaveProfile();
    return true;
}

void Player::raiseLevel() {
    FProfile.Level += 1;
    FProfile.Streak = 0;
    SaveProfile();
}

} // namespace game
