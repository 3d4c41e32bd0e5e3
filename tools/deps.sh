#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that building, running and testing Sorvika need; a no-op when
# they are all there already. Uses sudo when not run as root.
#   tools/deps.sh [--test | --package]      (--test: also what the tests need; --package: packaging)
set -euo pipefail
packages=(
    cmake g++ make pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-httpserver-dev qt6-websockets-dev
    libqt6sql6-sqlite libqt6sql6-psql libsqlite3-dev libgl-dev libxml2-dev
    fonts-noto-cjk fontconfig fonttools qt6-translations-l10n xvfb xauth
)
# Making the Debian packages: dpkg-shlibdeps finds their dependencies, file tells it the binaries.
packaging=(dpkg-dev file)
# The tests also need PostgreSQL and nginx, shellcheck, the install checks' validators, a window
# manager that frames windows (openbox, waited for with xprop), and clang with its sanitizer and libFuzzer runtimes and the
# symbolizer that names a report's frames (tools/sanitize.sh, tools/fuzz.sh).
case "${1:-}" in
--package) packages+=("${packaging[@]}") ;;
--test) packages+=(postgresql nginx shellcheck "${packaging[@]}" desktop-file-utils appstream systemd man-db openbox x11-utils
    clang libclang-rt-14-dev llvm-14) ;;
esac
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
