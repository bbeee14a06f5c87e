#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the Release configuration and starts the editor.
# Usage: ./run.sh [FILE]
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target veldran
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "There is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
    echo "To run veldran under a virtual X server:  xvfb-run -a ./run.sh [FILE]" >&2
    exit 1
fi
exec "$build/veldran" "$@"
