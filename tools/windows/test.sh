#!/usr/bin/env bash
# Tests the Windows build under Wine on this Debian machine: every test executable that needs no game
# server, cross-compiled and run by CTest with Wine as the emulator, then the start-up check of the
# packed sorvika.exe (startup-check.sh), all on one virtual X display. Builds whatever is missing
# first, Qt for Windows included (see build.sh).
set -euo pipefail
source "$(dirname "$0")/common.sh"

if [[ "${1:-}" != --on-display ]]; then
    "$here/build.sh"
    install_missing wine wine64 xvfb xauth xdotool xclip x11-utils imagemagick fonts-noto-cjk \
        fonts-dejavu-core unzip python3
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
# Wine now and then fails to create a process (seen once in about ten runs of the test that starts
# and kills 250 of them), so a failed test gets one more run; the first failure stays in the log.
(cd "$build" && ctest --output-on-failure --timeout 900 -j1 --repeat until-pass:2)
say "start-up check of sorvika.exe"
"$here/startup-check.sh" "$zip"
