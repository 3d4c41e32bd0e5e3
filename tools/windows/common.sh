# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Shared by the Windows build scripts (sourced, not run).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck disable=SC2034 # for the scripts that source this file
here="$root/tools/windows"
# The Qt source, the built Windows Qt and the Wine prefix: outside the work tree, shared by checkouts.
cache=${SORVIKA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sorvika}
# shellcheck disable=SC2034 # for the scripts that source this file
jobs=${SORVIKA_JOBS:-$(nproc)}
qt_version=6.4.2
qt_prefix="$cache/qt$qt_version-mingw64"
build="$root/build-windows"
# shellcheck disable=SC2034 # for the scripts that source this file
zip="$build/sorvika-windows-x64.zip"
# shellcheck disable=SC2034 # for the scripts that source this file
msi="$build/sorvika-windows-x64.msi"
# The licences both packages carry in a folder `licences` beside sorvika.exe, as file in the tree:name
# there: the game's, the faces' (inside the program), Qt's (its DLLs and plugins), libxml2's (linked
# in), the puzzles' credit, and the README that says which covers what.
licences=(
    COPYING:COPYING.txt
    resources/licences/README.txt:README.txt
    resources/licences/OFL-1.1.txt:OFL-1.1.txt
    resources/licences/LGPL-3.0.txt:LGPL-3.0.txt
    resources/licences/libxml2.txt:libxml2.txt
    resources/puzzles17-pool.CREDIT.txt:puzzles17-pool.CREDIT.txt
)

# For the checks (with check-lib.sh's fail): the licences folder of the unpacked or installed game
# in $1 holds each licence as the tree has it.
check_licences() {
    local entry
    for entry in "${licences[@]}"; do
        cmp -s "$root/${entry%%:*}" "$1/licences/${entry#*:}" ||
            fail "$1/licences/${entry#*:} is missing or not the tree's ${entry%%:*}"
    done
}

# Where the DLLs of the Windows programs come from: the Windows Qt, then the compiler's runtime.
windows_dll_dirs() {
    local runtime
    echo "$qt_prefix/bin"
    for runtime in libstdc++-6.dll libwinpthread-1.dll; do
        dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name="$runtime")"
    done
}

# Wine's settings for the tests and the start-up check; the prefix is made on first use.
wine_setup() {
    export WINEPREFIX=${WINEPREFIX:-$cache/wine}
    export WINEDEBUG=${WINEDEBUG:--all}
    # No Mono or Gecko: nothing here uses .NET or an HTML engine, and their installers would ask.
    export WINEDLLOVERRIDES="mscoree,mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
    if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
        mkdir -p "$WINEPREFIX"
        wineboot --init >/dev/null 2>&1
        wineserver --wait
    fi
}

say() { printf '[windows %s] %s\n' "$(date +%T)" "$*" >&2; }

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

install_missing() {
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        say "installing: ${missing[*]}"
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
}

# apt-get source needs a deb-src line; one for the running release is added when there is none.
ensure_deb_src() {
    grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ && return
    local codename
    # shellcheck source=/dev/null # the system's release file, not one of ours
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    say "adding a deb-src line for $codename"
    printf '%s\n' "Types: deb-src" "URIs: http://deb.debian.org/debian" \
        "Suites: $codename $codename-updates" "Components: main" \
        "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" |
        "${sudo[@]}" tee /etc/apt/sources.list.d/sorvika-deb-src.sources >/dev/null
    "${sudo[@]}" apt-get update -qq
}
