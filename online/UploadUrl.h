#pragma once

#include "game/TProfile.h"

#include <QString>

namespace online {

// Why an upload is not sent, in the order the tests run; the first that fails wins.
enum class UploadRefusal { None, NameTooShort, FirstCheck, SecondCheck };

// Tests the stored profile only: a name shorter than the protocol's shortest (stored length byte,
// so a Chinese character counts two), then Abc1 against checkValue1(Level, MinTime), then Abc2 against
// checkValue2(MinTime).
UploadRefusal checkUpload(const TProfile& profile);

// The score upload request for the game server at host ("name" or "name:port"). The nickname's
// GBK bytes (its first 24 at most) are percent-encoded byte for byte outside A-Z a-z 0-9 - . _ ~,
// so that a name such as "abcde&level=5" or "abc#de" cannot change or cut the query; the server
// decodes the very same bytes. abc3 is the caller's fresh random number (0..9999).
QString uploadUrl(const QString& host, const TProfile& profile, int abc3);

QString leaderboardUrl(const QString& host);
QString siteUrl(const QString& host);

} // namespace online
