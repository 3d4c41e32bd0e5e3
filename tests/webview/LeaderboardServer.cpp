// SPDX-License-Identifier: GPL-3.0-or-later
#include "LeaderboardServer.h"

#include "ServerKit.h"

void startServerWithPlayers(ServerProcess& server, const QString& folder, int players, const QString& name) {
    // The build's server is used only when SORVIKA_SERVER_BIN is empty, so a binary the caller
    // names keeps priority.
    if (qEnvironmentVariableIsEmpty("SORVIKA_SERVER_BIN")) qputenv("SORVIKA_SERVER_BIN", SORVIKA_SERVER_BIN);
    QString error;
    if (!server.start("sqlite:" + folder + "/scores.sqlite", {"--rate-limit", "0"}, &error))
        qFatal("%s", qPrintable(error));
    for (int i = 0; i < players; ++i) {
        // The number is padded to two digits: under "玩家%1号", player 3 becomes "玩家03号" before gbk()
        // makes the bytes.
        const QByteArray gbkName = gbk(name.arg(i, 2, 10, QLatin1Char('0')));
        // Each player gets other values: for player 7 they are 1007, 1 + 7 % 5 = 3 and 60 + 49 =
        // 109. Any upload not answered 200 ends the run.
        if (httpGet(server.port(), uploadTarget(gbkName, 1000 + i, 1 + i % 5, 60 + 7 * i)).status != 200)
            qFatal("upload %d refused", i);
    }
}
