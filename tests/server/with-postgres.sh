#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command against a throwaway PostgreSQL cluster on a free loopback port:
#   with-postgres.sh COMMAND [ARGS...]
# The command sees SORVIKA_TEST_DB=postgresql://... and SORVIKA_TEST_PG_DATA (the cluster's folder,
# whose postmaster.pid names the processes a test may stop); when no cluster can be had it sees
# SORVIKA_TEST_PG_UNAVAILABLE=<reason> instead and is expected to skip.
set -u

# The newest installed PostgreSQL's programs, if any.
newest_pg_bin() {
    for d in /usr/lib/postgresql/*/bin; do
        [ -d "$d" ] && printf '%s\n' "$d"
    done | sort -V | tail -n 1
}

pg_bin=$(newest_pg_bin)
if [ -z "$pg_bin" ] && command -v apt-get >/dev/null 2>&1 && [ "$(id -u)" = 0 ]; then
    echo "with-postgres: installing postgresql" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q postgresql >/dev/null 2>&1 \
        || { apt-get update -q >/dev/null 2>&1 && DEBIAN_FRONTEND=noninteractive apt-get install -y -q postgresql >/dev/null 2>&1; }
    pg_bin=$(newest_pg_bin)
fi
[ -n "$pg_bin" ] || { reason="postgresql is not installed"; SORVIKA_TEST_PG_UNAVAILABLE="$reason" exec "$@"; }

# PostgreSQL refuses to run as root: run it as the postgres account then.
as_pg() { "$@"; }
if [ "$(id -u)" = 0 ]; then
    id postgres >/dev/null 2>&1 || { SORVIKA_TEST_PG_UNAVAILABLE="running as root and there is no postgres account" exec "$@"; }
    as_pg() { runuser -u postgres -- "$@"; }
fi

dir=$(mktemp -d /tmp/sorvika-pg.XXXXXX)
chmod 755 "$dir"
[ "$(id -u)" = 0 ] && chown postgres "$dir"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
stop() {
    # A test may have stopped the cluster's processes to play a stalled database: wake them first.
    if pm=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null) && [ -n "$pm" ]; then
        kill -CONT "$pm" $(pgrep -P "$pm") 2>/dev/null
    fi
    as_pg "$pg_bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1
    rm -rf "$dir"
}
trap stop EXIT INT TERM

printf '%s\n' "$password" > "$dir/pw"
[ "$(id -u)" = 0 ] && chown postgres "$dir/pw"
if ! as_pg "$pg_bin/initdb" -D "$dir/data" -U sorvika --pwfile="$dir/pw" --auth=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log" >&2
    SORVIKA_TEST_PG_UNAVAILABLE="initdb failed" "$@"
    exit $?
fi
rm -f "$dir/pw"
if ! as_pg "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
        -o "-h 127.0.0.1 -p $port -k $dir -c fsync=on" start >/dev/null 2>&1; then
    cat "$dir/server.log" >&2
    SORVIKA_TEST_PG_UNAVAILABLE="the cluster did not start" "$@"
    exit $?
fi
PGPASSWORD=$password "$pg_bin/psql" -h 127.0.0.1 -p "$port" -U sorvika -d postgres -q -c "CREATE DATABASE sorvika_test" >/dev/null \
    || { SORVIKA_TEST_PG_UNAVAILABLE="cannot create the test database" "$@"; exit $?; }

SORVIKA_TEST_PG_DATA="$dir/data" SORVIKA_TEST_DB="postgresql://sorvika:$password@127.0.0.1:$port/sorvika_test" "$@"
