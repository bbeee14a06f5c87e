// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// The Settings menu's click event: the readout's byte count, direct input, the panels, the hex
// view and the data inspector.
void MenuOption_Click(EditorState& state, Platform& platform, int Index);

// The hex view on or off: the check mark, the panes, Cols and the redraw.
void setHexView(EditorState& state, Platform& platform, bool on);
// The data inspector shown or hidden, with its check mark.
void setInspectorShown(EditorState& state, Platform& platform, bool on);

}  // namespace veldran
