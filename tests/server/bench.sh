#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Loopback benchmark of sorvika-server with wrk (not a test):
#   bench.sh SERVER_BIN URLS_TOOL [PLAYERS]
# Loads PLAYERS (default 100000) players, through the upload route and then straight into the
# database, and measures uploads, leaderboard pages with and without the page cache, and /healthz
# (the ceiling: no SQL, same server). Prints a table: requests/s, the ratio to /healthz, p99.
#   DB=postgresql   runs it on a throwaway PostgreSQL cluster (tests/server/with-postgres.sh)
#   THROUGH_NGINX=1 adds rows through nginx in front of two instances (tests/server/farm.sh)
#   SECS, CONNS, THREADS   wrk's duration (10 s), connections (32) and threads (1)
set -euo pipefail
server=$(realpath "$1") urls=$(realpath "$2") players=${3:-100000}
here=$(cd "$(dirname "$0")" && pwd)
if [[ ${DB:-sqlite} == postgresql && -z ${SORVIKA_TEST_DB:-} ]]; then
    exec "$here/with-postgres.sh" "$0" "$server" "$urls" "$players"
fi
[[ -z ${SORVIKA_TEST_PG_UNAVAILABLE:-} ]] || { echo "no PostgreSQL: $SORVIKA_TEST_PG_UNAVAILABLE" >&2; exit 1; }
threads=${THREADS:-1} conns=${CONNS:-32} secs=${SECS:-10}
dir=$(mktemp -d /tmp/sorvika-bench.XXXXXX)
pid="" farm=""
stop_server() {
    [[ -n $pid ]] && { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; }
    pid=""
}
cleanup() {
    stop_server
    [[ -n $farm ]] && { kill "$farm" 2>/dev/null; wait "$farm" 2>/dev/null || true; }
    rm -rf "$dir"
}
trap cleanup EXIT

if [[ -n ${SORVIKA_TEST_DB:-} ]]; then
    db=$SORVIKA_TEST_DB
    sql() { psql -q -X -v ON_ERROR_STOP=1 -t -A "$db" -c "$1"; }
else
    db=sqlite:$dir/bench.sqlite
    sql() { sqlite3 -cmd ".timeout 10000" "$dir/bench.sqlite" "$1"; }
fi
start_server() { # extra options
    "$server" --listen 127.0.0.1:0 --db "$db" --sqlite-sync "${SYNC:-normal}" --rate-limit 0 \
        --max-connections-per-address 0 "$@" >"$dir/server.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do grep -q listening "$dir/server.log" && break; sleep 0.1; done
    base=$(grep -o 'http://[0-9.:]*' "$dir/server.log" | head -n 1)
}

"$urls" new "$players" >"$dir/new.txt"
"$urls" again "$players" 200000 >"$dir/again.txt"
seq 1 2000 | sed 's|^|/phb.php?page=|' >"$dir/pages.txt"
seq 1 400 | sed 's|^|/phb.php?level=3\&page=|' >"$dir/level-pages.txt"
seq 1 2000 | sed "s|.*|/healthz|" >"$dir/healthz.txt"
export THREADS=$threads

healthz=""
rows=()
run() { # title, then wrk arguments; the first /healthz row of a server is its ceiling
    local title=$1 out rate p99
    shift
    out=$(wrk --latency -t"$threads" -c"$conns" -d"${secs}s" "$@")
    rate=$(awk '/Requests\/sec/ {print $2}' <<<"$out")
    p99=$(awk '$1 == "99%" {print $2}' <<<"$out")
    grep -q 'Non-2xx' <<<"$out" && rate="$rate ($(awk '/Non-2xx/ {print $4}' <<<"$out") not 2xx)"
    [[ $title == /healthz* ]] && healthz=${rate%% *}
    rows+=("$(printf '| %s | %s | %s | %s |' "$title" "$rate" "$(awk -v r="${rate%% *}" -v h="$healthz" 'BEGIN {printf "%.2f", r / h}')" "$p99")")
    printf '%s\n' "${rows[-1]}"
}
paths() { PATHS_FILE=$1 run "$2" -s "$here/bench-paths.lua" "$base"; }

start_server
echo "server $base, database ${db%%:*}, load $(cut -d' ' -f1-3 /proc/loadavg), wrk -t$threads -c$conns -d${secs}s"
echo "| route | requests/s | vs /healthz | p99 |"
echo "|---|---|---|---|"
run "/healthz" "$base/healthz"
paths "$dir/new.txt" "uploads, new players"
# The rest of the players go in straight through SQL (the triggers keep the rank counters right).
if [[ $db == sqlite:* ]]; then
    sql "WITH RECURSIVE i(n) AS (SELECT COUNT(*) FROM players UNION ALL SELECT n + 1 FROM i WHERE n + 1 < $players)
      INSERT OR IGNORE INTO players(uid, nickname, level, mintime, time_key, updated_at)
      SELECT n % 10000, 'bulk' || n, 1 + abs(random()) % 5, 30 + abs(random()) % 3600, 0, 0 FROM i;
      UPDATE players SET time_key = mintime WHERE time_key = 0;" >/dev/null
else
    sql "INSERT INTO players(uid, nickname, level, mintime, time_key, updated_at)
      SELECT n % 10000, 'bulk' || n, 1 + (n * 31) % 5, 30 + (n * 7919) % 3600, 30 + (n * 7919) % 3600, 0
      FROM generate_series((SELECT COUNT(*) FROM players), $players - 1) n
      ON CONFLICT DO NOTHING;" >/dev/null
    # One transaction updated each counter row thousands of times: clear the dead versions now, as
    # autovacuum would within its next round, or every page reads through them.
    sql "VACUUM ANALYZE" >/dev/null
fi
echo "(players stored: $(sql 'SELECT COUNT(*) FROM players'))"
paths "$dir/again.txt" "uploads, known players (better or not)"
run "/phb.php page 1, page cache on" "$base/phb.php"
stop_server

start_server --board-cache-ms 0
run "/healthz (server without page cache)" "$base/healthz"
run "/phb.php page 1, no page cache" "$base/phb.php"
run "level 3 page 1, no page cache" "$base/phb.php?level=3"
# Walking a list of paths costs wrk a Lua call for each request and each answer, on the processors the
# server runs on too: pages walked that way are held against /healthz walked the same way.
paths "$dir/healthz.txt" "/healthz, walked from a list like the pages below"
paths "$dir/pages.txt" "pages 1..2000, no page cache"
paths "$dir/level-pages.txt" "level 3 pages 1..400, no page cache"
stop_server

if [[ -n ${THROUGH_NGINX:-} ]]; then
    SORVIKA_SERVER_BIN=$server "$here/farm.sh" "$dir/farm" 2 "$db" --rate-limit 0 --board-cache-ms 0 >"$dir/farm.log" 2>&1 &
    farm=$!
    for _ in $(seq 300); do grep -q 'farm: ready' "$dir/farm.log" && break; sleep 0.1; done
    base=$(grep -o 'farm: ready http://[0-9.:]*' "$dir/farm.log" | sed 's/farm: ready //')
    [[ -n $base ]] || { cat "$dir/farm.log" >&2; exit 1; }
    run "/healthz through nginx, 2 instances" "$base/healthz"
    paths "$dir/healthz.txt" "/healthz through nginx, walked from a list"
    paths "$dir/pages.txt" "pages 1..2000 through nginx, no page cache"
    paths "$dir/again.txt" "uploads through nginx, known players"
fi
echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)"
