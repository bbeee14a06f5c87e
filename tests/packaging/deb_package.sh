#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Release configuration of the tree into a folder of its own (kept between runs, so
# that only what changed is built again), installs it under a prefix and builds its Debian
# package, unpacks the package into a temporary root, and checks both against the layout of a
# desktop program: the program in a directory of its own with a link to it in bin/, the desktop
# entry, the icons, the metainfo, the manual page in English and Japanese, the copyright file and
# the changelog; then runs the unpacked program. Where lintian is installed, the package must
# draw no error, no warning and no note about the distribution's hardening from it.
# Usage: deb_package.sh path/to/source path/to/release-build VERSION
set -euo pipefail

source="$(readlink -f "$1")"
build="$(readlink -m "$2")"
version="$3"
id=io.github.veldran.Veldran
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

icon_sizes=(32 48 64 128 256)
{
    echo "bin/veldran"
    echo "lib/veldran/veldran"
    echo "share/applications/$id.desktop"
    echo "share/metainfo/$id.metainfo.xml"
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    for size in "${icon_sizes[@]}"; do echo "share/icons/hicolor/${size}x${size}/apps/$id.png"; done
    echo "share/man/man1/veldran.1.gz"
    echo "share/man/ja/man1/veldran.1.gz"
    echo "share/doc/veldran/copyright"
    echo "share/doc/veldran/changelog.gz"
} | sort >"$work/expected"

# Everything but directories under $1, relative to it.
files_under() { (cd "$1" && find . ! -type d -printf '%P\n' | sort); }

# Checks the installed tree under $1 (a prefix) and runs its program.
check_tree() {
    local prefix="$1" what="$2"
    files_under "$prefix" >"$work/got"
    diff -u "$work/expected" "$work/got" >&2 || fail "$what: the files differ from the layout"

    [ -L "$prefix/bin/veldran" ] || fail "$what: bin/veldran is no symbolic link"
    [ "$(readlink "$prefix/bin/veldran")" = "../lib/veldran/veldran" ] ||
        fail "$what: bin/veldran points to $(readlink "$prefix/bin/veldran")"
    [ -f "$prefix/lib/veldran/veldran" ] && [ -x "$prefix/lib/veldran/veldran" ] ||
        fail "$what: lib/veldran/veldran is no executable file"

    for size in "${icon_sizes[@]}"; do
        local png="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
        file -b "$png" | grep -q "^PNG image data, $size x $size," ||
            fail "$what: the ${size} px icon is $(file -b "$png")"
    done
    grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ||
        fail "$what: the scalable icon is no SVG"

    local desktop="$prefix/share/applications/$id.desktop"
    desktop-file-validate "$desktop" || fail "$what: the desktop entry does not validate"
    grep -qx "Icon=$id" "$desktop" || fail "$what: the desktop entry names another icon"
    grep -qx 'Exec=veldran %f' "$desktop" || fail "$what: the desktop entry starts another command"
    ! grep -q '^MimeType=' "$desktop" || fail "$what: the desktop entry claims file types"
    appstreamcli validate-tree --no-net --strict "$prefix" >"$work/appstream" 2>&1 ||
        fail "$what: the metainfo does not validate with the tree: $(cat "$work/appstream")"

    local doc="$prefix/share/doc/veldran"
    head -n 1 "$doc/copyright" |
        grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$what: the copyright file is not in the machine-readable format"
    grep -qx 'License: GPL-3+' "$doc/copyright" || fail "$what: the copyright file names no GPL-3+"
    gzip -dc "$doc/changelog.gz" | head -n 1 | grep -q "^veldran ($version) " ||
        fail "$what: the changelog does not start with this version"
    # Compressed without a name or a time (gzip -n): bytes 4 to 7 are the time.
    [ "$(od -An -tx1 -j4 -N4 "$doc/changelog.gz" | tr -d ' ')" = 00000000 ] ||
        fail "$what: the changelog was compressed with its time"

    for page in man1 ja/man1; do
        gzip -dc "$prefix/share/man/$page/veldran.1.gz" | grep -m 1 '^\.TH' |
            grep -q "^\.TH VELDRAN 1 .*veldran $version" ||
            fail "$what: the manual page in $page has no title line"
    done

    # Started through bin/, the program must name the settings file beside its real executable.
    local out
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/veldran" --version)" ||
        fail "$what: --version failed"
    [ "$out" = "veldran $version" ] || fail "$what: --version printed: $out"
    out="$(env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/veldran" --help)" ||
        fail "$what: --help failed"
    grep -qxF "  $prefix/lib/veldran/VELDRAN.INI" <<<"$out" ||
        fail "$what: --help names another settings file: $out"
}

cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELDRAN_TESTS=OFF \
    -DVELDRAN_BENCH=OFF >"$work/configure.log" 2>&1 ||
    fail "configuring the Release build failed: $(cat "$work/configure.log")"
cmake --build "$build" --parallel "$(nproc)" --target veldran >"$work/build.log" 2>&1 ||
    fail "building the Release build failed: $(tail -n 40 "$work/build.log")"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 ||
    fail "cmake --install failed: $(cat "$work/install.log")"
check_tree "$work/prefix" "cmake --install"

cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$work/cpack.log")"
debs=("$work/package"/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
deb="${debs[0]}"
case "$(basename "$deb")" in
    "veldran_${version}_$(dpkg --print-architecture).deb") ;;
    *) fail "the package is named $(basename "$deb")" ;;
esac

[ "$(dpkg-deb -f "$deb" Package)" = veldran ] || fail "the package is not named veldran"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package has version $(dpkg-deb -f "$deb" Version)"
depends="$(dpkg-deb -f "$deb" Depends)"
for package in fonts-noto-cjk qt6-translations-l10n libqt6core6 libqt6gui6 libqt6widgets6 libc6 \
    libstdc++6; do
    tr ',' '\n' <<<"$depends" | grep -q "^ *$package\( \|$\)" ||
        fail "the package does not depend on $package: $depends"
done

dpkg-deb -x "$deb" "$work/root"
files_under "$work/root" | grep -v '^usr/' >"$work/outside" || true
[ ! -s "$work/outside" ] || fail "the package puts files outside /usr: $(cat "$work/outside")"
check_tree "$work/root/usr" "the package"

maintainer="$(dpkg-deb -f "$deb" Maintainer)"
grep -qE '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' <<<"$maintainer" ||
    fail "the maintainer has no address: $maintainer"

if command -v lintian >/dev/null; then
    # -I shows the notes too, among them the hardening checks of the executable. An error or a
    # warning, or lintian failing to run, ends with a status other than 0.
    lintian -I --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1 ||
        fail "lintian: $(cat "$work/lintian")"
    ! grep -E '^I: [^ ]+ hardening-' "$work/lintian" >&2 || fail "lintian: hardening missing"
else
    echo "lintian is not installed: the package was not checked with it"
fi
