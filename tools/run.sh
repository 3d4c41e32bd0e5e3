#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, starts the local game server and the game; the server stops
# when the game ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh"
"$root/tools/build.sh"
server_pid=""
if [[ -x "$root/build/server/sorvika-server" ]]; then
    mkdir -p "$root/build/server-data"
    # Its default address is the one the game reaches unless it was built for another server.
    "$root/build/server/sorvika-server" --db "sqlite:$root/build/server-data/sorvika.db" \
        >"$root/build/server-data/server.log" 2>&1 &
    server_pid=$!
    trap '[[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null; wait 2>/dev/null' EXIT
fi
"$root/build/app/sorvika"
