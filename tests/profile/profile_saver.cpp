// SPDX-License-Identifier: GPL-3.0-or-later
// Saves the profile in a tight loop until it is killed; the crash test kills it at random moments.
// Every record it writes is self-consistent, so a torn or mixed file shows up in the parent.
#include "game/ProfileCodec.h"
#include "game/ProfileFile.h"
#include "online/CheckValues.h"

#include <cstdio>

TProfile savedRecord(int32_t n) {
    TProfile p = online::firstStartProfile();
    p.MinTime = n;
    p.Streak = n;
    p.Level = 1 + n % 5;
    p.Abc1 = online::checkValue1(p.Level, n);
    p.Abc2 = online::checkValue2(n);
    p.UID = n % 10000;
    game::setProfileName(p, "saver");
    p.Padding[0] = 0xa5;
    p.Padding[1] = 0x5a;
    p.Padding[2] = 0xc3;
    return p;
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    game::ProfileFile file(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[1]) + ".unused");
    int32_t n = file.load(online::firstStartProfile()).MinTime;
    bool announced = false;
    for (;;) {
        if (!file.save(savedRecord(++n))) return 1;
        if (!announced) {
            std::puts("saving");
            std::fflush(stdout);
            announced = true;
        }
    }
}
