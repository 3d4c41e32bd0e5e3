// SPDX-License-Identifier: GPL-3.0-or-later
#include "online/CheckValues.h"

namespace online {
namespace {

// MurmurHash3's finaliser: every input bit moves about half of the output bits.
uint32_t mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

int32_t toSigned(uint32_t v) {
    return static_cast<int32_t>(v);
}

} // namespace

int32_t checkValue1(int32_t level, int32_t minTime) {
    // The mixed level is added to MinTime times a constant before the second mix, so a change to
    // either field changes the result.
    uint32_t h = mix(0x53764b31u ^ static_cast<uint32_t>(level));
    h = mix(h + 0x9e3779b9u * static_cast<uint32_t>(minTime));
    return toSigned(h);
}

int32_t checkValue2(int32_t minTime) {
    // Depends on MinTime alone; a change of Level leaves Abc2 as it was.
    return toSigned(mix(mix(0x53764b32u ^ static_cast<uint32_t>(minTime)) + 0x7f4a7c15u));
}

void signBestTime(TProfile& p) {
    // Needed again after any change to Level or MinTime, or the stored values no longer match what
    // checkValue1 and checkValue2 compute.
    p.Abc1 = checkValue1(p.Level, p.MinTime);
    p.Abc2 = checkValue2(p.MinTime);
}

TProfile firstStartProfile() {
    TProfile p;
    signBestTime(p);
    return p;
}

} // namespace online
