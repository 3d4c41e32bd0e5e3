#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installer check under Wine, in a Wine prefix of its own (a fresh user), on the X display it is given
# (test.sh runs it under xvfb-run), as a player on a Chinese desktop:
#   - `msiexec /i … /qn` installs without an administrator into %LOCALAPPDATA%\Programs\Sorvika the
#     same files as the zip; the Start-menu shortcut names the installed sorvika.exe and carries the
#     icon; the installed-programs list has the entry, with its maker, version and icon,
#   - the installed game shows its 752x575 window and writes its 56-byte `data` beside itself,
#   - a higher version (the same files made into the next version by msi.sh) upgrades in place: one
#     entry, the new version, `data` byte for byte as it was,
#   - the uninstall removes the entry, the shortcut, the program and its registry key, and leaves
#     `data` and nothing else of ours.
#
#   tools/windows/msi-check.sh MSI ZIP [SHOTS_DIR]   (the zip the MSI was made with; default shots: build-windows/shots)
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
# shellcheck source=check-lib.sh
source "$here/check-lib.sh"
msi_file=$(realpath "$1")
zip_file=$(realpath "$2")
shots=${3:-$build/shots}
[[ -n "${DISPLAY:-}" ]] || { say "msi-check needs an X display"; exit 2; }

work=$(mktemp -d)
export WINEPREFIX="$work/prefix" LANG=zh_CN.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
finish() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
mkdir -p "$shots"
wine_setup

# Windows paths to this machine's and back, through the prefix's drive links as Wine maps them; done
# here rather than by winepath or a console program, whose output once came back empty in a CI run.
wpath() {
    local p=${1//\\//}
    [[ "$p" =~ ^([A-Za-z]):(/.*)?$ ]] || { say "not a Windows drive path: '$1'" && return 1; }
    printf '%s/dosdevices/%s:%s\n' "$WINEPREFIX" "${BASH_REMATCH[1],,}" "${BASH_REMATCH[2]}"
}
wpath_w() {
    local p
    p=$(realpath "$1") || return
    printf 'Z:%s\n' "${p//\//\\}"
}
# A folder of the user's as Windows programs (msiexec among them) find it: the prefix's shell folders,
# which wineboot has written to user.reg by the time wine_setup returns.
folder_of() {
    local win folder
    win=$(NAME="$1" awk '
        /^\[/ { sec = index($0, "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders]") == 1; next }
        sec && index($0, "\"" ENVIRON["NAME"] "\"=\"") == 1 {
            v = substr($0, length(ENVIRON["NAME"]) + 5); sub(/"$/, "", v); gsub(/\\\\/, "\\", v); print v; exit
        }' "$WINEPREFIX/user.reg")
    { folder=$(wpath "$win") && [[ -d "$folder" ]]; } || fail "the fresh prefix has no folder '$1' ('$win')"
    printf '%s\n' "$folder"
}
installed=$(folder_of "Local AppData")/Programs/Sorvika
start_menu=$(folder_of Programs)
entries() { wine uninstaller --list 2>/dev/null | tr -d '\r' | grep '|||Sorvika$' || true; }
product_code() { entries | grep -o '^{[^}]*}'; }
property() { msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v k="$2" '$1 == k {print $2}'; }
version=$(property "$msi_file" ProductVersion)
maker=$(property "$msi_file" Manufacturer)
ico="$build/app/generated/sorvika.ico"

install() {
    wine msiexec /i "$(wpath_w "$1")" /qn >"$work/msiexec.log" 2>&1 || fail "msiexec /i $1: $(tail -n 5 "$work/msiexec.log")"
}

# The installed program, its shortcut and its entry, for version $1.
check_installed() {
    local want_version=$1 lnk="$start_menu/Sorvika.lnk" fields code
    [[ $(entries | wc -l) == 1 ]] || fail "the installed-programs list shows $(entries | wc -l) Sorvika entries: $(entries)"
    code=$(product_code)
    # The same files as the zip, and nothing of ours but them and the player's data.
    rm -rf "$work/zip" && mkdir "$work/zip" && unzip -q "$zip_file" -d "$work/zip"
    diff -r -x data "$work/zip/sorvika" "$installed" >"$work/diff" || fail "installed files differ from the zip: $(head -n 5 "$work/diff")"
    check_licences "$installed"
    [[ -f "$lnk" ]] || fail "no Start-menu shortcut $lnk"
    fields=$(python3 "$here/lnk.py" "$lnk")
    [[ $(wpath "$(sed -n 's/^target=//p' <<<"$fields")") == "$installed/sorvika.exe" ]] ||
        fail "the shortcut does not name the installed sorvika.exe: $fields"
    cmp -s "$(wpath "$(sed -n 's/^icon=//p' <<<"$fields")")" "$ico" || fail "the shortcut's icon is not the program's: $fields"
    local key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$code"
    wine reg query "$key" >"$work/entry" 2>&1 || fail "no uninstall entry $key"
    grep -q "DisplayVersion *REG_SZ *$want_version" "$work/entry" || fail "the entry's version is not $want_version: $(cat "$work/entry")"
    grep -q "Publisher *REG_SZ *$maker" "$work/entry" || fail "the entry's maker is not $maker"
    # The list takes an MSI product's icon from its registration.
    local icon
    icon=$(wine reg query 'HKCU\Software\Microsoft\Installer\Products' /s 2>/dev/null | tr -d '\r' |
        awk '/ProductIcon/ {sub(/.*REG_SZ +/, ""); print}' | grep -F "$code" || true)
    { [[ -n "$icon" ]] && cmp -s "$(wpath "$icon")" "$ico"; } || fail "the entry has no icon of the program's: '$icon'"
    say "installed $want_version ($code): files as in the zip with the licences, shortcut to $installed/sorvika.exe, entry with maker, version and icon"
}

say "installing $msi_file ($version) into a fresh Wine prefix"
[[ -z "$(entries)" ]] || fail "a fresh prefix already lists Sorvika"
install "$msi_file"
check_installed "$version"

# The installed game, started as the shortcut does, with nothing but what the MSI put there.
game_log="$work/game.log"
(cd "$installed" && exec wine "$(wpath_w "$installed/sorvika.exe")") >"$game_log" 2>&1 &
game_pid=$!
wait_for 120 find_window || fail "the installed game showed no window"
size=$(window_size)
[[ "$size" == 752x575 ]] || fail "the installed game's client area is $size, not 752x575"
wait_for 30 test -f "$installed/data" || fail "the installed game wrote no data beside itself"
wait_for 30 test "$(stat -c %s "$installed/data")" = 56 || fail "data has $(stat -c %s "$installed/data") bytes"
import -window "$window" "$shots/installed.png"
wine taskkill /im sorvika.exe >/dev/null 2>&1
wait_for 30 eval '! running' || fail "the installed game did not end when its window was closed"
game_pid=""
cp "$installed/data" "$work/data.before"
say "installed game: window $size, data 56 bytes in $installed"

# The same files as the next version: an upgrade in place.
IFS=. read -r major minor patch <<<"$version"
next="$major.$minor.$((patch + 1))"
"$here/msi.sh" "$work/next.msi" "$next"
install "$work/next.msi"
check_installed "$next"
cmp -s "$installed/data" "$work/data.before" || fail "the upgrade changed data"
say "upgrade to $next: one entry, data byte for byte"

wine msiexec /x "$(product_code)" /qn >"$work/msiexec.log" 2>&1 || fail "msiexec /x: $(tail -n 5 "$work/msiexec.log")"
[[ -z "$(entries)" ]] || fail "the entry outlived the uninstall: $(entries)"
[[ ! -e "$start_menu/Sorvika.lnk" ]] || fail "the shortcut outlived the uninstall"
left=$(cd "$installed" && find . -mindepth 1 | sort | tr '\n' ' ')
[[ "$left" == "./data " ]] || fail "the uninstall left more than data: $left"
cmp -s "$installed/data" "$work/data.before" || fail "the uninstall changed data"
! wine reg query 'HKCU\Software\Sorvika' >/dev/null 2>&1 || fail "the uninstall left HKCU\\Software\\Sorvika"
say "uninstall: entry, shortcut, program and registry key gone; data left as it was"
