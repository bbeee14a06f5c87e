#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on a session bus and an AT-SPI accessibility bus of its own, switched on as a
# screen reader does, with VELDRAN_ACCESSIBILITY_BUS set; under own_x_server.sh, so that Qt's
# X platform (which runs the bridge to the bus) has a display. Exits 77 when no accessibility bus
# can be started.
# Usage: on_accessibility_bus.sh COMMAND [ARGUMENTS...]
set -euo pipefail

# shellcheck source=../e2e/lib/atspi.sh
source "$(dirname "$0")/../e2e/lib/atspi.sh"
VELDRAN_ACCESSIBILITY_BUS=1 "$@"
