// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/ProfileCodec.h"

#include "codec/Gbk.h"
#include "game/Levels.h"

#include <algorithm>
#include <cstring>

namespace game {
namespace {

// Offsets follow the seven int32 fields at 0..27: the length byte comes straight after UID (24 +
// 4), the 24 name bytes fill 29..52, and padding starts at 29 + 24 = 53, leaving 3 bytes to reach
// 56.
constexpr int kNameLenAt = 28;
constexpr int kNameAt = 29;
constexpr int kPaddingAt = 53;

// Assembles the four bytes low byte first, so 01 00 00 80 gives 0x80000001; the cast to int32_t
// makes any value with the top bit set negative (FF FF FF FF reads as -1). Callers keep at + 3
// below 56.
int32_t readInt(const ProfileBytes& b, int at) {
    const uint32_t v =
        uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    return static_cast<int32_t>(v);
}

// The cast to uint32_t keeps the two's-complement bits, so -1 is written as FF FF FF FF, low byte
// first, exactly as readInt reads it back.
void writeInt(ProfileBytes& b, int at, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

TProfile decodeProfile(const ProfileBytes& b) {
    TProfile p;
    p.MinTime = readInt(b, 0);
    p.Level = readInt(b, 4);
    p.NetOrder = readInt(b, 8);
    p.Streak = readInt(b, 12);
    p.Abc1 = readInt(b, 16);
    p.Abc2 = readInt(b, 20);
    p.UID = readInt(b, 24);
    p.NameLen = b[kNameLenAt];
    // All 24 name bytes are copied whatever NameLen says, so bytes past the name survive a decode
    // and encode unchanged.
    std::copy_n(b.begin() + kNameAt, kNameRoom, p.NameBytes);
    std::copy_n(b.begin() + kPaddingAt, 3, p.Padding);
    return p;
}

ProfileBytes encodeProfile(const TProfile& p) {
    // Zero-filled here, but every byte 0..55 is written below, so the result depends on p alone.
    ProfileBytes b{};
    writeInt(b, 0, p.MinTime);
    writeInt(b, 4, p.Level);
    writeInt(b, 8, p.NetOrder);
    writeInt(b, 12, p.Streak);
    writeInt(b, 16, p.Abc1);
    writeInt(b, 20, p.Abc2);
    writeInt(b, 24, p.UID);
    b[kNameLenAt] = p.NameLen;
    std::copy_n(p.NameBytes, kNameRoom, b.begin() + kNameAt);
    std::copy_n(p.Padding, 3, b.begin() + kPaddingAt);
    return b;
}

TProfile profileFromFileContent(const QByteArray& content, const TProfile& firstStart) {
    // Content shorter than a record gives firstStart; longer content is cut to its first 56 bytes
    // by the copy below.
    if (content.size() < kProfileBytes) return firstStart;
    ProfileBytes b;
    std::memcpy(b.data(), content.constData(), kProfileBytes);
    TProfile p = decodeProfile(b);
    // Only Level is clamped: a stored 9 becomes kMaxLevel, 0 or -3 becomes kMinLevel; MinTime and
    // the other fields pass as read.
    p.Level = std::clamp(p.Level, kMinLevel, kMaxLevel);
    return p;
}

QByteArray profileNameBytes(const TProfile& p) {
    // A length byte of 30 yields 24 bytes.
    const int n = std::min<int>(p.NameLen, kNameRoom);
    return QByteArray(reinterpret_cast<const char*>(p.NameBytes), n);
}

void setProfileName(TProfile& p, const QByteArray& gbk) {
    // A 30-byte input stores its first 24 bytes and sets NameLen to 24.
    const int n = std::min<int>(int(gbk.size()), kNameRoom);
    p.NameLen = static_cast<uint8_t>(n);
    std::memcpy(p.NameBytes, gbk.constData(), size_t(n));
}

QString profileNameText(const TProfile& p) {
    return codec::fromGbkForDisplay(profileNameBytes(p));
}

QString rankBoxText(const TProfile& p) {
    return p.NetOrder == -1 ? QStringLiteral("***") : QString::number(p.NetOrder);
}

QString bestTimeBoxText(const TProfile& p) {
    // MinTime 125 shows "125秒"; 0, -1 and the clock's top all show "***".
    return isClockTime(p.MinTime) ? QString::number(p.MinTime) + QStringLiteral("秒") : QStringLiteral("***");
}

} // namespace game
