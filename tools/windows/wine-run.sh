#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: CTest's emulator for the test executables,
# and the start-up check's launcher. The Wine prefix lives in the cache beside the Windows Qt, whose
# DLLs the test executables find through WINEPATH.
set -euo pipefail
source "$(dirname "$0")/common.sh"
export WINEPREFIX=${WINEPREFIX:-$cache/wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here uses .NET or an HTML engine, and their installers would ask.
export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
export WINEPATH="$qt_prefix/bin${WINEPATH:+;$WINEPATH}"
if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1
    wineserver --wait
fi
exec wine "$@"
