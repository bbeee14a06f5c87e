// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What moves the grid: the window's resize, the slider, the font command.

#include "core/EditorState.h"
#include "platform/Platform.h"
#include "view/GridGeometry.h"

namespace veldran {

// Status panel 10's scroll position, "TopRow/Cols".
void showScrollPosition(const EditorState& state, Platform& platform);

// Scrolls through the slider, so that the grid and panel 10 follow as for any scroll: the row
// to the middle of the view when it lies outside the visible lines (as a search match), or by
// the fewest rows that bring it into the whole rows shown. False when the view did not move.
bool bringRowToMiddle(EditorState& state, Platform& platform, std::int64_t row);
bool bringRowIntoView(EditorState& state, Platform& platform, std::int64_t row);

// The window's resize event; also run by start-up and by the loader.
void Form_Resize(EditorState& state, Platform& platform);
// The slider's scroll and change events.
void Vscroll_Scroll(EditorState& state, Platform& platform);
void VScroll_Change(EditorState& state, Platform& platform);
// The Edit menu's font command, without the redraw that the menu does after every command.
void fontCommand(EditorState& state, Platform& platform);

}  // namespace veldran
