#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the deployment docs/server.md describes, on loopback: INSTANCES copies of sorvika-server on one
# database behind nginx with the shipped site (server/deploy/sorvika-nginx.conf), nginx as the
# calling user with its own configuration, pid, logs and temporary files in FOLDER:
#   farm.sh FOLDER INSTANCES DATABASE [SERVER-OPTION...]
# Prints "farm: instance PORT PID LOG" for each instance, then "farm: ready http://127.0.0.1:PORT/"
# for nginx; "farm: unavailable: REASON" (exit 3) when nginx cannot be had. Runs until it gets
# SIGTERM or SIGINT or its parent goes away, then stops everything it started.
set -uo pipefail
dir=$1 count=$2 db=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
site=$here/../../server/deploy/sorvika-nginx.conf
server=${SORVIKA_SERVER_BIN:?SORVIKA_SERVER_BIN names the server}
parent=$PPID

nginx=$(command -v nginx || echo /usr/sbin/nginx)
if [[ ! -x $nginx ]] && command -v apt-get >/dev/null && [[ $(id -u) == 0 ]]; then
    echo "farm: installing nginx" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends nginx >/dev/null 2>&1
fi
[[ -x $nginx ]] || { echo "farm: unavailable: nginx is not installed"; exit 3; }

# True when /healthz on the port answers 200.
healthy() {
    exec 3<>"/dev/tcp/127.0.0.1/$1" 2>/dev/null || return 1
    printf 'GET /healthz HTTP/1.0\r\n\r\n' >&3
    local line=""
    read -r -t 2 line <&3
    exec 3>&-
    [[ $line == *" 200 "* ]]
}

# nginx takes a variable of that name for sockets handed over by an older nginx, and then stays
# in the foreground.
unset NGINX

pids=()
# shellcheck disable=SC2317 # run by the trap below, which shellcheck does not see as a call
stop() {
    trap - EXIT TERM INT
    [[ -s $dir/nginx.pid ]] && kill -QUIT "$(cat "$dir/nginx.pid")" 2>/dev/null
    for pid in "${pids[@]}"; do
        kill -CONT "$pid" 2>/dev/null # an instance a test stopped must be able to hear the TERM
        kill -TERM "$pid" 2>/dev/null
    done
    wait
    exit 0
}
trap stop EXIT TERM INT

mkdir -p "$dir/tmp"
upstream=""
for i in $(seq "$count"); do
    log=$dir/instance-$i.log
    # As the template unit runs them: on loopback, the proxy on this machine trusted.
    "$server" --listen 127.0.0.1:0 --trusted-proxy 127.0.0.1 --db "$db" "$@" >"$log" 2>&1 &
    pids+=($!)
    port=""
    for _ in $(seq 200); do
        port=$(grep -o -m1 'listening on http://127\.0\.0\.1:[0-9]*' "$log" | sed 's/.*://')
        [[ -n $port ]] || ! kill -0 "${pids[-1]}" 2>/dev/null && break
        sleep 0.1
    done
    [[ -n $port ]] || { echo "farm: instance $i did not start: $(cat "$log")" >&2; exit 1; }
    echo "farm: instance $port ${pids[-1]} $log"
    upstream+="    server 127.0.0.1:$port max_fails=1 fail_timeout=10s;\n"
done

# The shipped site, with its listening address and its instances replaced by ours.
user=""
[[ $(id -u) == 0 ]] && user="user root root;" # workers as the caller, not nobody
for _ in 1 2 3; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    sed -e "s|^\( *\)listen 80;|\1listen 127.0.0.1:$port;|" -e '/listen \[::\]:80;/d' \
        -e '/^ *server 127\.0\.0\.1:[0-9]* /d' -e "s|^upstream sorvika {|&\n$upstream|" "$site" >"$dir/site.conf"
    cat >"$dir/nginx.conf" <<CONF
$user
worker_processes 1;
pid $dir/nginx.pid;
error_log $dir/nginx-error.log notice;
events { worker_connections 1024; }
http {
    access_log $dir/nginx-access.log;
    client_body_temp_path $dir/tmp/body;
    proxy_temp_path $dir/tmp/proxy;
    fastcgi_temp_path $dir/tmp/fastcgi;
    uwsgi_temp_path $dir/tmp/uwsgi;
    scgi_temp_path $dir/tmp/scgi;
    include $dir/site.conf;
}
CONF
    "$nginx" -p "$dir" -e "$dir/nginx-error.log" -c "$dir/nginx.conf" -t >"$dir/nginx-test.log" 2>&1 ||
        { cat "$dir/nginx-test.log" >&2; exit 1; }
    # nginx only appends to the log it is given, as its stderr does: nothing reads it here.
    # shellcheck disable=SC2094
    "$nginx" -p "$dir" -e "$dir/nginx-error.log" -c "$dir/nginx.conf" -g 'daemon on;' 2>>"$dir/nginx-error.log"
    for _ in $(seq 50); do
        healthy "$port" && break
        sleep 0.1
    done
    if healthy "$port"; then
        echo "farm: ready http://127.0.0.1:$port/"
        while kill -0 "$parent" 2>/dev/null; do sleep 0.2; done
        exit 0
    fi
    [[ -s $dir/nginx.pid ]] && kill -QUIT "$(cat "$dir/nginx.pid")" 2>/dev/null
    rm -f "$dir/nginx.pid"
done
echo "farm: nginx did not start: $(cat "$dir/nginx-error.log")" >&2
exit 1
