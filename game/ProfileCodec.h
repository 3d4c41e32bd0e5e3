// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "game/TProfile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace game {

// Byte layout of the record, fixed independently of the compiler's struct layout:
//  0 MinTime, 4 Level, 8 NetOrder, 12 Streak, 16 Abc1, 20 Abc2, 24 UID (int32, little-endian),
// 28 name length, 29..52 name bytes (GBK), 53..55 padding.
constexpr int kProfileBytes = 56;
constexpr int kNameRoom = 24;
using ProfileBytes = std::array<uint8_t, kProfileBytes>;

TProfile decodeProfile(const ProfileBytes& bytes);
ProfileBytes encodeProfile(const TProfile& profile);

// What the loader makes of a file's content: fewer than 56 bytes -> firstStart; otherwise the
// first 56 bytes with Level pulled into kMinLevel..kMaxLevel, since the puzzle bank has nothing for other
// levels.
TProfile profileFromFileContent(const QByteArray& content, const TProfile& firstStart);

// The name's GBK bytes, at most 24 however large the length byte is.
QByteArray profileNameBytes(const TProfile& profile);
// Writes the length byte and the name bytes only, so the tail of a longer former name stays.
// gbk holds at most 24 bytes (a nickname never exceeds 16).
void setProfileName(TProfile& profile, const QByteArray& gbk);
QString profileNameText(const TProfile& profile);

// Side-panel texts. The rank: "***" for -1 only, any other value as a number. The best time: its
// seconds followed by "秒", or "***" when it is no time the clock counts (-1 among them).
QString rankBoxText(const TProfile& profile);
QString bestTimeBoxText(const TProfile& profile);

} // namespace game
