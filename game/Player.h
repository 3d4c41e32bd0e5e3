// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/Nickname.h"
#include "game/ProfileStore.h"
#include "game/TProfile.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

namespace game {

// The one owner of the player's record. Every change of the record is made here and saved right
// after it, whole, in the order the game makes them; the window only reads the record to show it.
// A store found left alone (a trouble in its report) is never written again, and nothing is said
// about it after the box that told the player so. A save that fails is told once per cause a run:
// a disk that stays full fails every save the same way, and every later save tries again.
class Player {
public:
    struct Hooks {
        // Sets Abc1 and Abc2 for the record's Level and MinTime (online/ owns the formula, which
        // the game server shares).
        std::function<void(TProfile&)> signBestTime;
        // A save wrote nothing, for a cause not told of before this run: the store's report (with a
        // trouble when the save found the store turned into one that must not be written) and the
        // store's words, which name the file and the cause.
        std::function<void(const ProfileReport& report, const QString& error)> saveFailed;
    };

    Player(ProfileStore& store, Hooks hooks);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const TProfile& profile() const { return FProfile; }

    // Reads the record, once, at start: the stored one, or firstStart. Writes nothing; the report
    // says what the store found.
    const ProfileReport& load(const TProfile& firstStart);
    // The first start: a UID of exactly kNoUid becomes an id drawn from kMinUid..kMaxUid, saved.
    // Any other UID, negative ones included, stays. True when an id was drawn.
    bool drawIdIfNeeded();
    // The nickname box's text as the focus leaves it (checkNickname's rule): an accepted name is
    // stored and saved; the verdict says what the box tells the player.
    NicknameVerdict setNickname(const QString& boxText);

    // The game's results, each saved at once.
    void resetStreak(); // a running game given up
    void countSolve();  // one more solve in a row (streakAfterSolve)
    // A solve in `elapsed` seconds: a new best time (isNewBestTime) becomes MinTime with its check
    // values. True when it was one.
    bool recordTime(int32_t elapsed);
    // The next level with a streak of 0; the check values stay those of the best time's level.
    void raiseLevel();

private:
    void SaveProfile();

    ProfileStore& store_;
    Hooks hooks_;
    TProfile FProfile;
    QSet<QString> failuresTold_; // the store's words for each failed save told of this run
};

} // namespace game
