# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the checks that run the packed or installed game under Wine on an X display
# (startup-check.sh, msi-check.sh; sourced after common.sh). They set game_pid to the game's Wine
# process and game_log to its output.
game_pid=""
game_log=/dev/null

fail() {
    say "FAILED: $*"
    exit 1
}

running() {
    local state
    state=$(ps -o stat= -p "$game_pid" 2>/dev/null) && [[ "$state" != Z* ]]
}

# Waits up to $1 seconds for the command after it to succeed, trying again every tenth of a second.
# The game may end between a try and the look at whether it runs: when what is awaited is that end
# (or something the game did just before it), one more try tells that apart from a game that died.
wait_for() {
    local deadline=$(($(date +%s) + $1))
    shift
    until "$@"; do
        (($(date +%s) < deadline)) || return 1
        if [[ -n "$game_pid" ]] && ! running; then
            "$@" && return 0
            fail "sorvika.exe ended early: $(tail -n 5 "$game_log")"
        fi
        sleep 0.1
    done
}

window=""
# The caption is "Sorvika", then the chat group when the build names a real one.
find_window() { window=$(xdotool search --onlyvisible --name '^Sorvika( |$)' 2>/dev/null | head -n 1) && [[ -n "$window" ]]; }

# Wine maps the client area onto the X window, so its size is the window's client size.
window_size() { xwininfo -id "$window" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}'; }
