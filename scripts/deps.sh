#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building, testing and running veldran need.
# Only what is missing is installed, so a second run takes a moment.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev libx11-dev
    # the digest of a loaded file (XXH3, compiled in from the header)
    libxxhash-dev
    # Qt's own dialog texts in Japanese
    qt6-translations-l10n
    # tests and benchmarks; Qt's private headers let the offscreen tests switch accessibility on
    libgtest-dev libgmock-dev libbenchmark-dev qt6-base-private-dev
    # the desktop entry, metainfo and manual page checks, and the Debian package (cpack -G DEB
    # with dpkg-shlibdeps, which needs file)
    desktop-file-utils appstream groff-base dpkg-dev file lintian
    # rendering the PNG icons from the SVG (packaging/render-icons.sh, and the test of them)
    librsvg2-bin
    # fuzz targets (clang's libFuzzer), the formatting check and the lint step
    clang libclang-rt-14-dev clang-format clang-tidy
    # the default grid font: monospace with Japanese glyphs
    fonts-noto-cjk
    # monospace fonts without Japanese glyphs of their own, for the tests of glyph placement, and
    # DejaVu Sans Mono's oblique faces, which the font dialog's tests of a style open on
    fonts-dejavu-core fonts-dejavu-extra fonts-noto-mono
    # the real-window tests and running without a desktop; the screen-reader test reads the
    # window through AT-SPI on a private session bus
    xvfb xauth xdotool x11-utils
    # a window manager, whose frame the width fit at start-up must take into account
    openbox
    # the clipboard of the real-window tests, read and written as another program would
    xclip
    dbus-daemon dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0 python3-gi
    # what a blind user hears: Orca, speaking through speech-dispatcher's dummy module
    orca speech-dispatcher
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Another package manager may hold the locks (a desktop's automatic updates): wait for it, as
# long as apt itself would, instead of failing. apt-get install waits for the dpkg lock by this
# option; apt-get update does not wait for the lists' lock, so it is tried again while that lock
# is what stops it.
lock_timeout=300
apt_options=(-o "DPkg::Lock::Timeout=$lock_timeout")
waited=0
until output=$("${sudo_cmd[@]}" apt-get "${apt_options[@]}" update -q 2>&1); do
    if ! grep -q 'Could not get lock' <<<"$output" || [ "$waited" -ge "$lock_timeout" ]; then
        printf '%s\n' "$output" >&2
        exit 1
    fi
    [ "$waited" -eq 0 ] && echo "Waiting for another package manager to finish..." >&2
    sleep 5
    waited=$((waited + 5))
done
printf '%s\n' "$output"
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y -q --no-install-recommends "${missing[@]}"
