// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <string>
#include <vector>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// The File menu's click event; every item is ignored while a file is loading.
void MenuFile_Click(EditorState& state, Platform& platform, int Index);

// Grows or shrinks the buffer at its end by the number of bytes the user gives.
void addCapacityCommand(EditorState& state, Platform& platform);

// Files dropped on the surface: the first one is loaded, unless a load is running.
void bgWork_OLEDragDrop(EditorState& state, Platform& platform,
                        const std::vector<std::string>& files);

// The window is closing: a load still running ends quietly, its file closed and its timer
// stopped, so that no tick comes after.
void Form_Unload(EditorState& state, Platform& platform);

}  // namespace veldran
