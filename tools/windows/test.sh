#!/usr/bin/env bash
# Tests the Windows build under Wine on this Debian machine: every test executable that needs no game
# server, cross-compiled and run by CTest with Wine as the emulator, then the start-up check of the
# packed sorvika.exe on a virtual X display (startup-check.sh). Builds whatever is missing first,
# Qt for Windows included (see build.sh).
set -euo pipefail
source "$(dirname "$0")/common.sh"
"$here/build.sh"
install_missing wine wine64 xvfb xauth xdotool imagemagick fonts-noto-cjk unzip
say "building the tests"
cmake --build "$build" --parallel "$jobs"
say "running the tests under Wine"
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp")
(cd "$build" && "${display[@]}" ctest --output-on-failure --timeout 900 -j1)
say "start-up check of sorvika.exe"
"${display[@]}" "$here/startup-check.sh" "$zip"
