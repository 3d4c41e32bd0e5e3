// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/TProfile.h"

#include <QString>

namespace online {

// Why an upload is not sent, in the order the tests run; the first that fails wins.
enum class UploadRefusal {
    None,
    NameTooShort, // the stored length byte is below the shortest name
    FirstCheck,   // Abc1 is not checkValue1(Level, MinTime)
    SecondCheck,  // Abc2 is not checkValue2(MinTime)
    // What the game server would refuse, from a file written by other means or an older game:
    Nickname, // the stored name breaks the nickname rule (game::checkNicknameBytes)
    PlayerId, // UID outside kMinUid..kMaxUid
    BestTime, // MinTime is neither kNoBestTime nor a time the clock counts
};

// Tests the stored profile only, in the order of UploadRefusal: nothing is sent that the game
// server would refuse.
UploadRefusal checkUpload(const TProfile& profile);

// The box that tells the player why nothing was sent, for every refusal but the two checks (they
// show in the status bar); empty for None, FirstCheck and SecondCheck.
QString uploadRefusalMessage(UploadRefusal refusal, const TProfile& profile);

// The score upload request for the game server at host ("name" or "name:port"). The nickname's
// GBK bytes (its first 24 at most) are percent-encoded byte for byte outside A-Z a-z 0-9 - . _ ~,
// so that a name such as "abcde&level=5" or "abc#de" cannot change or cut the query; the server
// decodes the very same bytes. abc3 is the caller's fresh random number (0..9999).
QString uploadUrl(const QString& host, const TProfile& profile, int abc3);

QString leaderboardUrl(const QString& host);
QString siteUrl(const QString& host);

} // namespace online
