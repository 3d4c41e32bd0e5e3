#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows program of the cross build under Wine: CTest's emulator for the test executables,
# and the start-up check's launcher. The Wine prefix lives in the cache beside the Windows Qt; the test
# executables find the Qt and MinGW runtime DLLs through WINEPATH.
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
wine_setup
# Qt on Windows logs to the debugger when no console is attached, and Wine attaches none to a pipe:
# this keeps Qt Test's report and Qt's warnings on the standard output and error that CTest reads.
export QT_FORCE_STDERR_LOGGING=1
# Qt's offscreen platform (the tests') has no font service on Windows and reads the fonts of one
# folder instead: give it the faces the Linux tests get from fontconfig.
if [[ -z "${QT_QPA_FONTDIR:-}" ]]; then
    fonts="$cache/offscreen-fonts"
    if [[ ! -d "$fonts" ]]; then
        mkdir -p "$fonts.new"
        ln -sf /usr/share/fonts/opentype/noto/NotoSansCJK-{Regular,Bold}.ttc \
            /usr/share/fonts/truetype/dejavu/DejaVuSans{,-Bold,Mono}.ttf "$fonts.new/"
        mv -T "$fonts.new" "$fonts"
    fi
    export QT_QPA_FONTDIR="$fonts"
fi
# Wine keeps the host's QT_* variables away from Windows programs (they are meant for the host's Qt)
# and hands on WINEQT_* ones under their QT_* names: so the QT_* settings made for these programs
# (CTest's QT_QPA_PLATFORM=offscreen among them) reach them that way.
for name in $(compgen -e); do
    if [[ "$name" == QT_* ]]; then export "WINE$name=${!name}"; fi
done
dll_path=$(windows_dll_dirs | paste -sd ';')
export WINEPATH="$dll_path${WINEPATH:+;$WINEPATH}"
exec wine "$@"
