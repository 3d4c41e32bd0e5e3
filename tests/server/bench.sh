#!/bin/sh
# Loopback benchmark of sorvika-server with wrk (not a test):
#   bench.sh SERVER_BIN URLS_TOOL [PLAYERS]
# Loads PLAYERS (default 100000) players through the upload route, then measures uploads by known
# players, leaderboard pages and /healthz (the ceiling: no SQL, same server) on the same instance.
set -eu
server=$1 urls=$2 players=${3:-100000}
threads=${THREADS:-1} conns=${CONNS:-32} secs=${SECS:-10}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/sorvika-bench.XXXXXX)
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$dir"' EXIT

"$urls" new "$players" > "$dir/new.txt"
"$urls" again "$players" 200000 > "$dir/again.txt"
"$server" --listen 127.0.0.1:0 --db "sqlite:$dir/bench.sqlite" --sqlite-sync "${SYNC:-normal}" --rate-limit 0 --max-connections-per-address 0 > "$dir/server.log" 2>&1 &
pid=$!
for _ in $(seq 50); do grep -q listening "$dir/server.log" && break; sleep 0.1; done
base=$(grep -o 'http://[0-9.:]*' "$dir/server.log" | head -n 1)
echo "server $base, database $dir/bench.sqlite, sqlite-sync ${SYNC:-normal}, wrk -t$threads -c$conns"

run() { # title, then wrk arguments
    title=$1; shift
    echo "== $title"
    wrk --latency -t"$threads" -c"$conns" "$@" | grep -E 'Requests/sec|Latency  |99%|Non-2xx|requests in'
}
export THREADS=$threads
PATHS_FILE="$dir/new.txt" run "upload: new players" -d "${secs}s" -s "$here/bench-paths.lua" "$base"
# The rest of the players go in straight through SQL (the triggers keep the rank counters right).
sqlite3 "$dir/bench.sqlite" "PRAGMA busy_timeout=10000;
  WITH RECURSIVE i(n) AS (SELECT COUNT(*) FROM players UNION ALL SELECT n + 1 FROM i WHERE n + 1 < $players)
  INSERT OR IGNORE INTO players(uid, nickname, level, mintime, time_key, updated_at)
  SELECT n % 10000, 'bulk' || n, 1 + abs(random()) % 5, 30 + abs(random()) % 3600, 0, 0 FROM i;
  UPDATE players SET time_key = mintime WHERE time_key = 0;" > /dev/null
echo "players stored: $(sqlite3 "$dir/bench.sqlite" 'SELECT COUNT(*) FROM players')"
PATHS_FILE="$dir/again.txt" run "upload: known players, better or not" -d "${secs}s" -s "$here/bench-paths.lua" "$base"
run "trivial route /healthz" -d "${secs}s" "$base/healthz"
run "leaderboard /phb.php (page 1)" -d "${secs}s" "$base/phb.php"
if [ -n "${UNCACHED:-}" ]; then kill $pid; wait $pid 2>/dev/null || true
    "$server" --listen 127.0.0.1:0 --db "sqlite:$dir/bench.sqlite" --rate-limit 0 --max-connections-per-address 0 --board-cache-ms 0 > "$dir/server.log" 2>&1 &
    pid=$!; sleep 1; base=$(grep -o 'http://[0-9.:]*' "$dir/server.log" | head -n 1)
    run "leaderboard /phb.php (page 1), no page cache" -d "${secs}s" "$base/phb.php"
fi
seq 1 2000 | sed 's|^|/phb.php?page=|' > "$dir/pages.txt"
PATHS_FILE="$dir/pages.txt" run "leaderboard, pages 1..2000" -d "${secs}s" -s "$here/bench-paths.lua" "$base"
run "leaderboard, one level (page 1)" -d "${secs}s" "$base/phb.php?level=3"
seq 1 400 | sed 's|^|/phb.php?level=3\&page=|' > "$dir/level-pages.txt"
PATHS_FILE="$dir/level-pages.txt" run "leaderboard, level 3 pages 1..400" -d "${secs}s" -s "$here/bench-paths.lua" "$base"
