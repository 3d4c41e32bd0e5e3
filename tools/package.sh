#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the two Debian packages, sorvika_VERSION_ARCH.deb (the game) and
# sorvika-server_VERSION_ARCH.deb (the server and its systemd unit), with CPack:
#   tools/package.sh [OUTPUT-FOLDER]        (default: dist/)
# Reuses the build in build/ (another one with SORVIKA_BUILD_DIR=...), building what the packages
# hold first; a missing build is configured as tools/build.sh does. Settings such as
# -DSORVIKA_GAME_SERVER=host:port are the build's: give them when you configure it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/dist}")
build=$(realpath -m "${SORVIKA_BUILD_DIR:-$root/build}")

"$root/tools/deps.sh" --package
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSORVIKA_WERROR=ON >/dev/null
else
    cmake "$build" >/dev/null # picks up new install rules without touching the build's settings
fi
cmake --build "$build" -j"$(nproc)" --target sorvika sorvika-server sorvika-server-manual

# CPack works in a folder of its own; only the packages go to the output folder.
work=$(mktemp -d "${TMPDIR:-/tmp}/sorvika-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack --config CPackConfig.cmake -B "$work" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log" >&2
    exit 1
}
mkdir -p "$out"
for deb in "$work"/*.deb; do
    mv -f "$deb" "$out/"
    echo "$out/$(basename "$deb")"
done
