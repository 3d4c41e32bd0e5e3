// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class ServerProcess;

// Starts the game server (the build's unless SORVIKA_SERVER_BIN names another) on a fresh store in
// `folder` and uploads `players` scores, named after `name` ("玩家%1号": %1 the player's number).
void startServerWithPlayers(ServerProcess& server, const QString& folder, int players, const QString& name);
