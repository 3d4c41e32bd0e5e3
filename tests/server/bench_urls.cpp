// SPDX-License-Identifier: GPL-3.0-or-later
// Writes upload request paths for the server benchmark, one a line:
//   server_bench_urls new N        N players never seen before (UID i % 10000, distinct names)
//   server_bench_urls again N M    M uploads by random players among the first N, some better, some not
#include "ServerKit.h"

#include "online/CheckValues.h"

#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "again") == 0 && argc < 4)) {
        std::fprintf(stderr, "usage: server_bench_urls new N | again N M\n");
        return 2;
    }
    const bool again = std::strcmp(argv[1], "again") == 0;
    const int players = std::atoi(argv[2]);
    const int count = again ? std::atoi(argv[3]) : players;
    QRandomGenerator rng(again ? 2 : 1);
    for (int i = 0; i < count; ++i) {
        const int who = again ? int(rng.bounded(players)) : i;
        const QByteArray name =
            gbk(QString::fromUtf8("玩家")) + QByteArray::number(who).rightJustified(6, '0');
        const int level = 1 + int(rng.bounded(5));
        const int time = rng.bounded(20) == 0 ? -1 : 30 + int(rng.bounded(3600));
        const QByteArray line = uploadTarget(name, who % 10000, level, time) + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
    return 0;
}
