#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs every test: CTest under a virtual X display
# (so that the window and the web view tests have one), the library, server and web view tests and
# the fuzz corpora again under AddressSanitizer and UndefinedBehaviorSanitizer (tools/sanitize.sh),
# then the Windows build and its tests under Wine (tools/windows/test.sh; its first run builds Qt
# for Windows). --linux stops before Windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" --test
"$root/tools/build.sh"
(cd "$root/build" && xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ctest --output-on-failure --timeout 900 -j1)
"$root/tools/sanitize.sh"
[[ "${1:-}" == --linux ]] && exit 0
"$root/tools/windows/test.sh"
