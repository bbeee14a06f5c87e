// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// Undo and redo, each one byte; an empty journal says so in a message box.
void undoCommand(EditorState& state, Platform& platform);
void redoCommand(EditorState& state, Platform& platform);

// The Edit menu's click event: runs the item's command, then always redraws.
void MenuEdit_Click(EditorState& state, Platform& platform, int Index);

}  // namespace veldran
