#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds everything into build/ (warnings are errors); tools/build.sh TARGET... builds
# only those targets.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIKA_WERROR=ON >/dev/null
cmake --build "$root/build" -j"$(nproc)" ${1:+--target "$@"}
