// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The keyboard caret: while direct input is off, the movement keys move the cursor (marker 0)
// as a left click on the new byte would, or with Shift the selection end as a shift-click
// would, and the view follows; Ctrl+Left and Ctrl+Right move by the words of the grid's text,
// as a screen reader reads them. Return, the Menu key and Shift+F10 open the entry dialog at
// the cursor, as a right click there does.

#include "core/EditorState.h"
#include "platform/Platform.h"
#include "platform/VirtualKeys.h"

namespace veldran {

// A key pressed on the surface. Keys without a meaning here, and every key while direct input
// is on, do nothing: direct input writes on the release. True for a movement key, which has
// placed the marker it moves (where it was, at an edge).
bool bgWork_KeyDown(EditorState& state, Platform& platform, int KeyCode, int Shift);

}  // namespace veldran
