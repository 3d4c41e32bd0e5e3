#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tests the Windows build under Wine on this Debian machine: every test executable, cross-compiled and
# run by CTest with Wine as the emulator (those that talk to a game server against one built for this
# machine, on loopback), then the start-up check of the packed sorvika.exe (startup-check.sh) and the
# installer check (msi-check.sh), all on one virtual X display. Builds whatever is missing first, Qt
# for Windows included (see build.sh).
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

if [[ "${1:-}" != --on-display ]]; then
    "$here/build.sh"
    install_missing wine wine64 xvfb xauth xdotool xclip x11-utils imagemagick fonts-noto-cjk \
        fonts-dejavu-core unzip python3 msitools locales
    # The checks play a player on a Chinese desktop, which Wine takes from LANG: its locale must exist.
    if ! locale -a | grep -qix 'zh_CN.utf8'; then
        say "generating the zh_CN.UTF-8 locale"
        echo 'zh_CN.UTF-8 UTF-8' | "${sudo[@]}" tee -a /etc/locale.gen >/dev/null
        "${sudo[@]}" locale-gen >/dev/null
    fi
    say "building the game server for this machine, which the web view's tests reach"
    "$root/tools/deps.sh"
    "$root/tools/build.sh" sorvika-server
    cmake "$build" -DSORVIKA_HOST_SERVER="$root/build/server/sorvika-server" >/dev/null
    say "building the tests"
    cmake --build "$build" --parallel "$jobs"
    exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" --on-display
fi

# One Wine server and one set of Wine's own services for the whole run, started here with their
# output elsewhere: otherwise every test waits for them to start, and a service the first test
# started would hold CTest's output pipe open after that test ends.
wine_setup
wineserver -p
trap 'wineserver -k 2>/dev/null || true' EXIT
wine wineboot >/dev/null 2>&1 </dev/null
say "running the tests under Wine"
(cd "$build" && ctest --output-on-failure --timeout 900 -j1)
say "start-up check of sorvika.exe"
"$here/startup-check.sh" "$zip"
say "installer check of $(basename "$msi")"
"$here/msi-check.sh" "$msi" "$zip"
