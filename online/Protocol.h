// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/Levels.h"
#include "game/Nickname.h"
#include "game/TProfile.h"

#include <array>
#include <cstdint>
#include <limits>

// What the game and its server say to each other: the routes, the query keys and the bounds of
// every value. The game builds its requests from here and the server routes and checks them from
// here, so the two cannot drift apart. Bounds that are rules of the player's record (nickname,
// level, player id) are the game's own; this names them for the wire.
namespace online::protocol {

// Routes; every request is a GET with its values in the query.
inline constexpr char kUploadPath[] = "/revdata.php"; // a score upload: kUploadKeys
inline constexpr char kBoardPath[] = "/phb.php";      // the leaderboard: kPageKey, kLevelKey
inline constexpr char kHomePath[] = "/";              // the maker's home page
inline constexpr char kHealthPath[] = "/healthz";     // for load balancers

// The upload's keys, in the order the game sends them. The nickname goes as its GBK bytes,
// percent-encoded byte for byte; the numbers in plain decimal.
enum UploadKey { Nam, Uid, Level, MinTime, Abc1, Abc2, Abc3, UploadKeyCount };
inline constexpr std::array<const char*, UploadKeyCount> kUploadKeys = {"nam",  "UID",  "level", "mintime",
                                                                        "abc1", "abc2", "abc3"};

// The leaderboard's keys: the page, and one level shown alone.
inline constexpr char kPageKey[] = "page";
inline constexpr char kLevelKey[] = "level";

struct Range {
    int32_t min;
    int32_t max;
    constexpr bool contains(int64_t v) const { return v >= min && v <= max; }
};

inline constexpr Range kNicknameBytes{game::kNicknameMinBytes, game::kNicknameMaxBytes};
inline constexpr Range kLevels{game::kMinLevel, game::kMaxLevel};
inline constexpr Range kUids{game::kMinUid, game::kMaxUid};
inline constexpr Range kAbc3{0, 9999}; // the fresh random number of each upload
inline constexpr Range kPages{1, 1'000'000};

// "mintime": kNoBestTime before the first solve, else seconds as the game's clock counts them for
// a solve (game::isClockTime).
inline constexpr int32_t kNoBestTime = game::kNoBestTime;
inline constexpr Range kBestTimes{game::kShortestTime, game::kLongestTime};

} // namespace online::protocol
