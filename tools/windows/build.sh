#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the portable Windows x64 build on Debian 12: installs what is missing with apt, builds Qt's
# qtbase for Windows from Debian's own qt6-base source once (cached outside the work tree), then
# cross-compiles the game into build-windows/ and packs build-windows/sorvika-windows-x64.zip and,
# from the same files, the installer build-windows/sorvika-windows-x64.msi (tools/windows/msi.sh).
#
#   tools/windows/build.sh            everything above
#   tools/windows/build.sh --qt-only  only the cached Windows Qt
#
# SORVIKA_CACHE (default ~/.cache/sorvika) holds the Qt source and the built Qt; SORVIKA_JOBS sets the
# build's parallelism (default: the number of cores). Uses sudo for apt when not run as root.
set -euo pipefail
# shellcheck source=common.sh
source "$(dirname "$0")/common.sh"
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
mode=${1:-all}

# Debian's Qt 6.4.2 serves as the host Qt: its moc, rcc and uic run during both builds.
install_missing cmake ninja-build dpkg-dev patch zip binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix \
    qt6-base-dev qt6-base-dev-tools
# Qt's own catalogues (the same files on every platform), the .exe's icon (icotool), the MSI (wixl)
# and the faces shipped inside the program, cut from the Noto CJK faces (tools/faces).
[[ "$mode" == --qt-only ]] || install_missing qt6-translations-l10n icoutils wixl msitools python3 \
    fonttools fonts-noto-cjk fontconfig

# Everything that changes the built Qt; a cached Qt built with other options is rebuilt.
qt_options=(
    -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32-
    -qt-host-path /usr -prefix "$qt_prefix"
    -release -shared -nomake tests -nomake examples
    -no-icu -no-opengl -no-dbus -no-openssl -no-zstd
    -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre
    # The game draws PNGs only and speaks plain HTTP to its own server.
    -no-libjpeg -no-gif -no-ico -no-feature-schannel -no-feature-networklistmanager
    -no-feature-sql -no-feature-concurrent -no-feature-xml -no-feature-printsupport -no-feature-vulkan
    # Debian's source leaves out the tablet header the Windows platform plugin would include.
    -no-feature-tabletevent
    # Nothing of the game or its tests uses these, so they are not built: the Direct2D platform,
    # TUIO touch, documents as Markdown, ODF or PDF, animated images, the tray and session manager;
    # among the widgets the graphics view, docks, the standard file, colour, font and progress
    # dialogs, date and calendar widgets; in the network, local and UDP sockets, DNS look-ups, the
    # disk cache, the public-suffix list, Windows' own authentication and TLS (the game server
    # speaks plain HTTP).
    # Main windows stay (Qt's Widgets library does not build without tool bars), and so do item
    # views, tab widgets, combo boxes and the input dialog, which the Windows style's plugin needs.
    -no-feature-direct2d -no-feature-direct2d1_1 -no-feature-tuiotouch
    -no-feature-textmarkdownreader -no-feature-textmarkdownwriter -no-feature-textodfwriter -no-feature-pdf
    -no-feature-movie -no-feature-systemtrayicon -no-feature-sessionmanager
    -no-feature-graphicsview -no-feature-mdiarea -no-feature-dockwidget
    -no-feature-filedialog -no-feature-colordialog -no-feature-fontdialog -no-feature-progressdialog
    -no-feature-errormessage -no-feature-wizard
    -no-feature-calendarwidget -no-feature-datetimeedit -no-feature-fontcombobox
    -no-feature-splashscreen -no-feature-lcdnumber -no-feature-dial
    -no-feature-keysequenceedit -no-feature-toolbox -no-feature-splitter
    -no-feature-syntaxhighlighter -no-feature-undoview
    -no-feature-localserver -no-feature-udpsocket -no-feature-dnslookup
    -no-feature-networkdiskcache -no-feature-topleveldomain
    -no-feature-sspi -no-feature-ssl
)
qt_cmake_options=(
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake"
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir"
    -G Ninja
)
qt_stamp="$qt_prefix/sorvika-qt-options.txt"
qt_wanted=$(printf '%s\n' "qtbase $qt_version" "${qt_options[@]}")

qt_source() {
    local src="$cache/src/qt6-base-$qt_version"
    if [[ ! -x "$src/configure" ]]; then
        mkdir -p "$cache/src"
        ensure_deb_src
        (cd "$cache/src" && apt-get source --download-only -qq qt6-base >/dev/null 2>&1)
        local dsc="" candidate
        for candidate in "$cache/src/qt6-base_$qt_version"+*.dsc; do # the last in order, the newest
            [[ -e "$candidate" ]] && dsc=$candidate
        done
        if [[ -z "$dsc" ]]; then
            say "apt did not give qt6-base $qt_version (this script expects Debian 12's Qt)"
            exit 1
        fi
        rm -rf "$src"
        dpkg-source -x "$dsc" "$src" >/dev/null
    fi
    echo "$src"
}

# Qt 6.4.2 does not build with some of the features above left out; qt-patches/ holds the fixes,
# each applied once to the unpacked source.
qt_patch() {
    local src=$1 p mark
    for p in "$here"/qt-patches/*.patch; do
        mark="$src/.sorvika-$(basename "$p")"
        [[ -f "$mark" ]] && continue
        patch -d "$src" -p1 -s --forward <"$p"
        touch "$mark"
    done
}

build_qt() {
    if [[ -f "$qt_stamp" && "$(cat "$qt_stamp")" == "$qt_wanted" ]]; then
        say "Windows Qt $qt_version: cached in $qt_prefix"
        return
    fi
    local src qt_build start
    src=$(qt_source)
    qt_patch "$src"
    qt_build="$cache/qt$qt_version-mingw64-build"
    start=$(date +%s)
    say "building Windows Qt $qt_version into $qt_prefix (log: $qt_build.log); this takes a while"
    rm -rf "$qt_prefix" "$qt_build"
    mkdir -p "$qt_build"
    if ! (cd "$qt_build" && "$src/configure" "${qt_options[@]}" -- "${qt_cmake_options[@]}" &&
        cmake --build . --parallel "$jobs" && cmake --install .) >"$qt_build.log" 2>&1; then
        tail -n 40 "$qt_build.log"
        say "the Qt build failed; the whole log is $qt_build.log"
        exit 1
    fi
    printf '%s\n' "$qt_wanted" >"$qt_stamp"
    rm -rf "$qt_build"
    say "Windows Qt built in $(($(date +%s) - start)) s"
}

# The DLLs a PE file imports, found where this build takes them from (the Windows Qt, the compiler's
# runtime); whatever is found nowhere there is Windows' own and stays out.
mapfile -t dll_dirs < <(windows_dll_dirs)
copy_imports() {
    local stage=$1 file=$2 name dir
    while read -r name; do
        [[ -e "$stage/$name" ]] && continue
        for dir in "${dll_dirs[@]}"; do
            if [[ -f "$dir/$name" ]]; then
                cp "$dir/$name" "$stage/"
                copy_imports "$stage" "$stage/$name"
                break
            fi
        done
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
}

package() {
    local stage="$build/package/sorvika" file
    rm -rf "$build/package" "$zip"
    mkdir -p "$stage/platforms" "$stage/styles"
    # Qt sends every Windows program of a project to the top of the build tree, and the build puts
    # Qt's catalogues beside them (app/CMakeLists.txt).
    cp "$build/sorvika.exe" "$stage/"
    cp -r "$build/translations" "$stage/"
    cp "$qt_prefix/plugins/platforms/qwindows.dll" "$stage/platforms/"
    cp "$qt_prefix/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
    mkdir -p "$stage/licences"
    for file in "${licences[@]}"; do
        cp "$root/${file%%:*}" "$stage/licences/${file#*:}"
    done
    for file in "$stage"/sorvika.exe "$stage"/*/*.dll; do
        copy_imports "$stage" "$file"
    done
    find "$stage" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
    (cd "$build/package" && zip -q -r -9 "$zip" sorvika)
    say "$zip: $(du -k "$zip" | cut -f1) KiB, unpacked $(du -sk "$stage" | cut -f1) KiB"
    "$here/msi.sh" "$msi"
    say "$msi: $(du -k "$msi" | cut -f1) KiB"
}

build_qt
[[ "$mode" == --qt-only ]] && exit 0

libxml2_prefix=$("$here/libxml2.sh")
say "configuring the game in $build"
cmake -S "$root" -B "$build" -G Ninja -DSORVIKA_WINDOWS_LIBXML2="$libxml2_prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64-x86_64.cmake" -DSORVIKA_WINDOWS_QT="$qt_prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$here/wine-run.sh" \
    -DCMAKE_BUILD_TYPE=Release -DSORVIKA_WERROR=ON >/dev/null
say "building the game"
cmake --build "$build" --parallel "$jobs" --target sorvika
package
