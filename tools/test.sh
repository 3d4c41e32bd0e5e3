#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest, under a virtual
# X display so that the window and the web view tests have one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/deps.sh" --test
"$root/tools/build.sh"
cd "$root/build"
xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" ctest --output-on-failure --timeout 900 -j1
