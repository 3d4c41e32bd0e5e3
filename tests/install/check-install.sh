#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a staging folder, as the packages lay it out, and checks what is there:
#   check-install.sh BUILD-DIR APP-ID
# Every file of the game and the server; the desktop entry and the AppStream metadata through their
# validators; the unit through systemd-analyze verify; the manual page through man; and the
# installed game started under its own Xvfb, as a player who cannot write the program's folder,
# writing its profile in the user data folder.
set -euo pipefail
build=$1 id=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvika-install.XXXXXX")
xvfb="" game=""
cleanup() {
    local pid
    for pid in $game $xvfb; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    chmod -R u+w "$work"
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
ok() { echo "ok: $*"; }

stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr >"$work/install.log"
u=$stage/usr

expected=(bin/sorvika bin/sorvika-server
    "share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
    lib/systemd/system/sorvika-server.service lib/systemd/system/sorvika-server@.service
    share/doc/sorvika-server/examples/sorvika-nginx.conf share/man/man1/sorvika-server.1.gz
    share/doc/sorvika/copyright share/doc/sorvika-server/copyright)
for size in 16 32 48 64 128 256; do
    expected+=("share/icons/hicolor/${size}x$size/apps/$id.png")
done
for f in "${expected[@]}"; do
    [[ -f "$u/$f" ]] || fail "missing /usr/$f"
done
extra=$(cd "$u" && { find . -type f | sed 's|^\./||' | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true; })
[[ -z "$extra" ]] || fail "unexpected files: $extra"
for size in 16 32 48 64 128 256; do
    file -b "$u/share/icons/hicolor/${size}x$size/apps/$id.png" | grep "PNG image data, $size x $size," >/dev/null ||
        fail "icon ${size}x$size is not a $size-pixel PNG"
done
ok "staging install holds ${#expected[@]} files"

desktop=$u/share/applications/$id.desktop
# Its hints count too: a clean entry gets no word from the validator.
if desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 && [[ ! -s "$work/desktop.log" ]]; then
    ok "desktop-file-validate"
else
    cat "$work/desktop.log"
    fail "desktop-file-validate"
fi
grep -qx "Categories=Game;LogicGame;" "$desktop" || fail "the desktop entry's categories"
grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
grep -qx "Exec=sorvika" "$desktop" || fail "the desktop entry does not start sorvika"
if appstreamcli validate --no-net "$u/share/metainfo/$id.metainfo.xml" >"$work/appstream.log"; then
    ok "appstreamcli validate --no-net"
else
    cat "$work/appstream.log"
    fail "appstreamcli validate"
fi
# The validator only hints at a missing rating; the software centres want these.
for element in "<launchable type=\"desktop-id\">$id.desktop</launchable>" '<screenshot type="default">' \
    '<description>' '<content_rating type="oars-1.1">' '<project_license>' '<metadata_license>CC0-1.0<'; do
    grep -qF "$element" "$u/share/metainfo/$id.metainfo.xml" || fail "the metainfo has no $element"
done

# The units name their program without a folder (systemd looks in /usr/bin and /usr/local/bin);
# here they must find the staged one, and the manual page in the staged man folder. The template
# is checked as one of its instances.
mkdir -p "$work/unit"
for unit in sorvika-server.service sorvika-server@.service; do
    sed "s|^ExecStart=sorvika-server |ExecStart=$u/bin/sorvika-server |" \
        "$u/lib/systemd/system/$unit" >"$work/unit/$unit"
    grep -q "^ExecStart=$u/bin/sorvika-server " "$work/unit/$unit" || fail "$unit: ExecStart does not start sorvika-server"
done
ln -s sorvika-server@.service "$work/unit/sorvika-server@8081.service"
for unit in sorvika-server.service sorvika-server@8081.service; do
    if MANPATH=$u/share/man systemd-analyze verify "$work/unit/$unit" >"$work/verify.log" 2>&1 &&
        [[ ! -s "$work/verify.log" ]]; then
        ok "systemd-analyze verify $unit"
    else
        cat "$work/verify.log"
        fail "systemd-analyze verify $unit"
    fi
done
grep -q -- "--listen 127.0.0.1:%i --trusted-proxy 127.0.0.1 " "$work/unit/sorvika-server@.service" ||
    fail "the template does not listen on its instance's port behind the local proxy"
if man --warnings -l "$u/share/man/man1/sorvika-server.1.gz" 2>"$work/man.log" >/dev/null && [[ ! -s "$work/man.log" ]]; then
    ok "man page"
else
    cat "$work/man.log"
    fail "man page"
fi
"$u/bin/sorvika-server" --help >"$work/help.txt"
for option in listen db request-timeout idle-timeout max-connections max-connections-per-address; do
    grep -q -- "--$option" "$work/help.txt" || fail "--help does not list --$option"
done

# The player: nobody when this runs as root (root may write anywhere), else the same user with the
# program's folder made read-only, as an installed one is.
home=$work/home
mkdir -p "$home/run"
chmod 700 "$home/run"
as_player=()
if [[ $(id -u) -eq 0 ]]; then
    chmod 755 "$work"
    chown -R nobody "$home"
    as_player=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
else
    chmod a-w "$u/bin"
fi
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 200); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
display=$(head -n 1 "$work/display")
[[ -n "$display" ]] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; exit 1; }
# No session bus: Qt would start one of its own, which outlives the game.
env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/run/no-bus" DISPLAY=":$display" LANG=C.UTF-8 "${as_player[@]}" "$u/bin/sorvika" >"$work/game.log" 2>&1 &
game=$!
profile=$home/data/Sorvika/data
for _ in $(seq 200); do
    [[ -s "$profile" ]] || ! kill -0 "$game" 2>/dev/null && break
    sleep 0.1
done
if [[ -f "$profile" && $(stat -c %s "$profile") -eq 56 ]]; then
    ok "the installed game wrote its 56-byte profile in the user data folder"
else
    cat "$work/game.log"
    fail "no profile in \$XDG_DATA_HOME/Sorvika/data"
fi
[[ ! -e "$u/bin/data" ]] || fail "the game wrote beside the program"
if kill -0 "$game" 2>/dev/null; then
    ok "the installed game runs"
else
    fail "the installed game stopped: $(cat "$work/game.log")"
fi

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "all install checks passed"
