// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// The Settings menu's click event: the readout's byte count, direct input and the panels.
void MenuOption_Click(EditorState& state, Platform& platform, int Index);

}  // namespace veldran
