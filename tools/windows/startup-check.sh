#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up check of the packed Windows game under Wine, on the X display it is given (test.sh runs it
# under xvfb-run): unpacks the zip into a fresh folder, starts sorvika.exe and checks, from
# screenshots and from the profile file, that
#   - the window is 752x575 and the help page's Chinese text is drawn,
#   - the board's letters and row numbers are drawn in the face shipped inside the program, at their
#     places (the build's cut face, read with fontTools: python3-fonttools),
#   - pressing start shows a puzzle, the candidates show when asked for, a free cell opens the picker,
#   - the 56-byte `data` file appears beside the .exe,
#   - a nickname entered in Chinese is stored as its GBK bytes,
#   - closing the window in a game asks first, with the desktop's 确定 and 取消, and OK ends the program.
#
#   tools/windows/startup-check.sh ZIP [SHOTS_DIR]    (screenshots go to SHOTS_DIR, default build-windows/shots)
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
zip_file=$1
shots=${2:-$build/shots}
[[ -n "${DISPLAY:-}" ]] || { say "startup-check needs an X display"; exit 2; }

# shellcheck source=check-lib.sh
source "$here/check-lib.sh"
# Debian's Python, which has the fontTools that apt installed (another python3 may come first in PATH).
py=/usr/bin/python3
[[ -x "$py" ]] || py=python3
# A player on a Chinese desktop: Wine takes the Windows locale (and code page 936) from LANG.
export LANG=zh_CN.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE

work=$(mktemp -d)
clip_pid=""
finish() {
    local pid
    for pid in "$game_pid" "$clip_pid"; do
        [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap finish EXIT

unzip -q "$zip_file" -d "$work"
check_licences "$work/sorvika"
exe="$work/sorvika/sorvika.exe"
data="$work/sorvika/data"
mkdir -p "$shots"
game_log="$work/wine.log"
"$here/wine-run.sh" "$exe" >"$game_log" 2>&1 &
game_pid=$!

wait_for 120 find_window || fail "no window titled Sorvika appeared"
size=$(window_size)
[[ "$size" == 752x575 ]] || fail "the window's client area is $size, not 752x575"
say "window: $size"

shot() { import -window "$window" "$shots/$1.png"; }
# Takes a screenshot named $1 until the check after it passes on it (the window paints asynchronously).
shot_until() {
    local name=$1 seconds=$2
    shift 2
    check_shot() { shot "$name" && "$py" "$here/shot_check.py" "$@" "$shots/$name.png" >"$work/check.out" 2>&1; }
    wait_for "$seconds" check_shot "$@" || fail "$name: $(cat "$work/check.out")"
    say "$name: $(cat "$work/check.out")"
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }

shot_until help 30 help
shot_until board-face 30 board-face "$build/board/faces/song.otf"
wait_for 30 test -f "$data" || fail "no data file beside sorvika.exe"
[[ $(stat -c %s "$data") == 56 ]] || fail "the data file has $(stat -c %s "$data") bytes, not 56"
say "data file: 56 bytes beside the .exe"

click 556 135 # the start button
shot_until puzzle 30 puzzle
click 552 104 # 显示候选项
shot_until candidates 30 candidates
read -r cell_x cell_y < <("$py" "$here/shot_check.py" free-cell "$shots/candidates.png")
click "$cell_x" "$cell_y"
shot_until picker 30 picker "$cell_x" "$cell_y"

# The nickname, entered in Chinese and stored when the focus leaves the box. xdotool cannot type
# Chinese into Wine (Wine's key map lags behind the keys xdotool remaps on the fly), so the name is
# pasted: X's clipboard reaches the Windows clipboard through Wine, and Ctrl+V and Tab are real keys.
printf '数独玩家' | xclip -quiet -selection clipboard >/dev/null 2>&1 &
clip_pid=$!
click 620 28
xdotool key ctrl+a ctrl+v Tab
stored() { [[ $(od -An -tx1 -j28 -N9 "$data" | tr -d ' \n') == 08cafdb6c0cde6bcd2 ]]; }
wait_for 30 stored || fail "the nickname is stored as $(od -An -tx1 -j28 -N9 "$data"), not 08 cafdb6c0cde6bcd2 (数独玩家)"
shot nickname
say "nickname: 数独玩家 stored as its 8 GBK bytes"

# Closing the window (WM_CLOSE, as its close box sends) in the middle of a game asks first; OK ends it.
"$here/wine-run.sh" taskkill /im sorvika.exe >/dev/null 2>&1
question=""
find_question() { question=$(xdotool search --onlyvisible --name '^中止$' 2>/dev/null | head -n 1) && [[ -n "$question" ]]; }
wait_for 30 find_question || fail "closing the window in the middle of a game asked nothing"
import -window "$question" "$shots/abandon.png"
xdotool key Return
stopped() { ! running; }
wait_for 30 stopped || fail "sorvika.exe did not end when its window was closed"
wait "$game_pid" || fail "sorvika.exe ended with status $?"
game_pid=""
say "start-up check passed; screenshots in $shots"
