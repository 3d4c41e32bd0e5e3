#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian packages from the build with tools/package.sh and checks them with dpkg-deb:
#   check-packages.sh SOURCE-DIR BUILD-DIR APP-ID VERSION
# Their names, what each holds, and their dependencies: found from the binaries, no browser engine
# in either, no widgets in the server's, and the hand-named ones where no binary shows them.
set -euo pipefail
src=$1 build=$2 id=$3 version=$4
out=$(mktemp -d "${TMPDIR:-/tmp}/sorvika-packages.XXXXXX")
trap 'rm -rf "$out"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

SORVIKA_BUILD_DIR=$build "$src/tools/package.sh" "$out" >"$out/package.log" 2>&1 || {
    cat "$out/package.log"
    exit 1
}
arch=$(dpkg --print-architecture)
game=$out/sorvika_${version}_$arch.deb server=$out/sorvika-server_${version}_$arch.deb
[[ -f "$game" && -f "$server" ]] || { ls -l "$out"; fail "the packages are not named as Debian names them"; exit 1; }
[[ $(find "$out" -name '*.deb' | wc -l) -eq 2 ]] || fail "more than two packages: $(ls "$out")"

field() { dpkg-deb --field "$2" "$1"; }
files() { dpkg-deb --contents "$1" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./|/|' | sort; }

expect_files() { # package, then the files it must hold, nothing else
    local deb=$1
    shift
    diff <(printf '%s\n' "$@" | sort) <(files "$deb") >/dev/null ||
        fail "$(basename "$deb") holds: $(files "$deb" | tr '\n' ' ')"
}
icons=()
for size in 16 32 48 64 128 256; do
    icons+=("/usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
expect_files "$game" /usr/bin/sorvika "/usr/share/applications/$id.desktop" \
    "/usr/share/metainfo/$id.metainfo.xml" "${icons[@]}" /usr/share/doc/sorvika/copyright
expect_files "$server" /usr/bin/sorvika-server /usr/lib/systemd/system/sorvika-server.service \
    /usr/lib/systemd/system/sorvika-server@.service /usr/share/doc/sorvika-server/examples/sorvika-nginx.conf \
    /usr/share/man/man1/sorvika-server.1.gz /usr/share/doc/sorvika-server/copyright

[[ $(field Package "$game") == sorvika && $(field Package "$server") == sorvika-server ]] ||
    fail "package names"
[[ $(field Version "$game") == "$version" && $(field Architecture "$game") == "$arch" ]] ||
    fail "version or architecture of the game"

depends_of() { field Depends "$1" | tr ',' '\n' | sed 's/^ *//; s/ .*//; s/|.*//' | sort -u; }
game_depends=$(depends_of "$game")
server_depends=$(depends_of "$server")
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libxml2 libc6 libstdc++6; do
    grep -qx "$lib" <<<"$game_depends" || fail "the game does not depend on $lib: $game_depends"
done
for lib in libqt6core6 libqt6network6 libqt6httpserver6 libqt6sql6 libqt6sql6-sqlite libc6; do
    grep -qx "$lib" <<<"$server_depends" || fail "the server does not depend on $lib: $server_depends"
done
! grep -qi webengine <<<"$game_depends$server_depends" || fail "a package pulls in a browser engine"
! grep -qE '^libqt6(gui|widgets|opengl)' <<<"$server_depends" || fail "the server pulls in Qt Gui/Widgets"
[[ $(field Recommends "$game") == *fonts-noto-cjk* ]] || fail "the game does not recommend fonts-noto-cjk"
[[ $(field Recommends "$game") == *qt6-translations-l10n* ]] || fail "the game does not recommend qt6-translations-l10n"
for script in postinst prerm postrm; do
    dpkg-deb --ctrl-tarfile "$server" | tar -t | grep -x "./$script" >/dev/null || fail "the server has no $script"
done
# A copyright file in Debian's machine-readable format: every Files paragraph names its copyright
# and a licence, and every licence named there is either written out in a License paragraph of its
# own or one of Debian's common licences.
dep5_problems() {
    awk -v common=/usr/share/common-licenses '
        NR == 1 && $0 != "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" {
            print "line 1 is not the format line"
        }
        /^$/ { end(); next }
        /^Files:/ { files = 1 }
        /^Copyright:/ { copyright = 1 }
        /^License:/ {
            name = $2
            if (files) used[name] = 1
            else if (getline line > 0 && line ~ /^ /) { written[name] = 1; $0 = line }
        }
        function end() {
            if (files && !copyright) print "a Files paragraph without Copyright"
            if (files && name == "") print "a Files paragraph without License"
            files = copyright = 0; name = ""
        }
        END {
            end()
            for (n in used) {
                base = n; sub(/\+$/, "", base)
                if (!(n in written) && system("test -f " common "/" base) != 0) print "licence " n " is not written out"
            }
        }' "$1"
}
for pkg in sorvika sorvika-server; do
    deb=$out/${pkg}_${version}_$arch.deb
    dir=$out/x-$(basename "$deb")
    dpkg-deb -x "$deb" "$dir"
    copyright=$dir/usr/share/doc/$pkg/copyright
    cmp -s "$copyright" "$src/tools/packaging/copyright" || fail "$pkg's copyright is not tools/packaging/copyright"
    problems=$(dep5_problems "$copyright")
    [[ -z "$problems" ]] || fail "$pkg's copyright: $problems"
done
for deb in "$game" "$server"; do
    dir=$out/x-$(basename "$deb")
    for bin in "$dir"/usr/bin/*; do
        file -b "$bin" | grep ", stripped" >/dev/null || fail "$(basename "$bin") is not stripped"
    done
done

for deb in "$game" "$server"; do
    echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
    dpkg-deb --info "$deb" | grep -E '^ (Depends|Recommends|Suggests|Installed-Size):'
done
if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "all package checks passed"
