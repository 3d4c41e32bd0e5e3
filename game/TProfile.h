// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <limits>

// The player's lasting state, the same 56 bytes as the file "data" (little-endian, see
// ProfileCodec for the byte layout). NameBytes holds GBK text; only NameLen bytes belong to the
// name, the rest and Padding are kept as read and written back unchanged. NameLen may exceed 24
// in a file written by other means; it is kept as it is and readers cap it at 24.
struct TProfile {
    int32_t MinTime = -1; // seconds; -1 = no best time yet (game::kNoBestTime)
    int32_t Level = 1;    // 1..5
    int32_t NetOrder = -1;
    int32_t Streak = 0;
    int32_t Abc1 = 0;
    int32_t Abc2 = 0;
    int32_t UID = -1; // game::kMinUid..kMaxUid; -1 = not drawn yet (game::kNoUid)
    uint8_t NameLen = 0;
    uint8_t NameBytes[24] = {};
    uint8_t Padding[3] = {};

    bool operator==(const TProfile&) const = default;
};

namespace game {

// The record's markers and the player id's range, which the upload and the game server share.
inline constexpr int32_t kNoBestTime = -1;
inline constexpr int32_t kNoUid = -1;
inline constexpr int32_t kMinUid = 0;
inline constexpr int32_t kMaxUid = 9999;
// The clock is a signed 32-bit count of seconds, shown and stored whole; it stops one short of its
// top, which the game server's board keeps as its key for "no time yet".
inline constexpr int32_t kLongestTime = std::numeric_limits<int32_t>::max() - 1;
// No puzzle of the bank can be filled before the clock's first tick, so a solve takes one second
// at least.
inline constexpr int32_t kShortestTime = 1;

// A time the clock can count for a solve. A stored MinTime outside it (0, a negative one other
// than kNoBestTime, the clock's top) comes from a damaged or foreign file: it is no best time, is
// never shown or sent as one, and the first real time replaces it.
inline constexpr bool isClockTime(int32_t seconds) {
    return seconds >= kShortestTime && seconds <= kLongestTime;
}

} // namespace game
