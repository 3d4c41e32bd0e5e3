#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Windows installer from the packed game that build.sh left in build-windows/package:
#
#   tools/windows/msi.sh OUT.msi [VERSION]
#
# The package is resources/windows/sorvika.wxs.in as CMake filled it in (build-windows/sorvika.wxs);
# the files come from the zip's folder (msi-files.py). VERSION (default: the project's) makes the
# same files into another version, as the upgrade check needs.
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
out=$(realpath -m "$1")
version=${2:-}
package="$build/package"
[[ -f "$package/sorvika/sorvika.exe" ]] || { say "no packed game in $package: run build.sh first"; exit 1; }
# wixl reads relative paths only: the icon and the packed game's folder sit together.
cp "$build/app/generated/sorvika.ico" "$package/"
cd "$package"
python3 "$here/msi-files.py" sorvika .
(wixl --arch x64 --includedir . ${version:+--define "Version=$version"} \
    --output "$out" "$build/sorvika.wxs")
