#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds libxml2 for Windows once, from Debian 12's own source (its security patches applied), with
# MinGW-w64 into the cache that the Windows Qt lives in, and prints where it went. Static, and only
# what the game's side panel uses (the HTML parser and its tree): no iconv, ICU, zlib, lzma, Python,
# HTTP or FTP, no programs or tests. A cached build made with other options is made again.
#
#   tools/windows/libxml2.sh     build.sh runs it; prints the install prefix
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"

install_missing cmake ninja-build dpkg-dev g++-mingw-w64-x86-64-posix

libxml2_version=2.9.14
prefix="$cache/libxml2-$libxml2_version-mingw64"
stamp="$prefix/sorvika-libxml2-options.txt"
options=(
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
    -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_LZMA=OFF
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_MODULES=OFF
    -DLIBXML2_WITH_CATALOG=OFF -DLIBXML2_WITH_XINCLUDE=OFF -DLIBXML2_WITH_XPTR=OFF
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF
)
wanted=$(printf '%s\n' "libxml2 $libxml2_version" "${options[@]}")

if [[ -f "$stamp" && "$(cat "$stamp")" == "$wanted" ]]; then
    echo "$prefix"
    exit 0
fi

src="$cache/src/libxml2-$libxml2_version"
if [[ ! -f "$src/CMakeLists.txt" ]]; then
    mkdir -p "$cache/src"
    ensure_deb_src
    (cd "$cache/src" && apt-get source --download-only -qq libxml2 >/dev/null 2>&1)
    dsc=""
    for candidate in "$cache/src/libxml2_$libxml2_version"+*.dsc; do # the last in order, the newest
        [[ -e "$candidate" ]] && dsc=$candidate
    done
    if [[ -z "$dsc" ]]; then
        say "apt did not give libxml2 $libxml2_version (this script expects Debian 12's)"
        exit 1
    fi
    rm -rf "$src"
    dpkg-source -x "$dsc" "$src" >/dev/null
fi

work="$cache/libxml2-$libxml2_version-mingw64-build"
say "building libxml2 $libxml2_version for Windows into $prefix (log: $work.log)"
rm -rf "$prefix" "$work"
if ! (cmake -S "$src" -B "$work" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${options[@]}" &&
    cmake --build "$work" --parallel "$jobs" && cmake --install "$work") >"$work.log" 2>&1; then
    tail -n 40 "$work.log" >&2
    say "the libxml2 build failed; the whole log is $work.log"
    exit 1
fi
printf '%s\n' "$wanted" >"$stamp"
rm -rf "$work" "$work.log"
echo "$prefix"
