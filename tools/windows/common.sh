# Shared by the Windows build scripts (sourced, not run).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
here="$root/tools/windows"
# The Qt source, the built Windows Qt and the Wine prefix: outside the work tree, shared by checkouts.
cache=${SORVIKA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sorvika}
jobs=${SORVIKA_JOBS:-$(nproc)}
qt_version=6.4.2
qt_prefix="$cache/qt$qt_version-mingw64"
build="$root/build-windows"
zip="$build/sorvika-windows-x64.zip"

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
