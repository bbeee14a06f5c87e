// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The hex view: the hex pane left of the grid, which then becomes the text pane.

#include <cstdint>

#include "core/EditorState.h"
#include "platform/Platform.h"
#include "view/HexLayout.h"

namespace veldran {

// The row layout for the buffer and Cols as they are now.
[[nodiscard]] HexRowLayout hexLayoutOf(const EditorState& state);
// Pixels: the left edge of the grid within the drawing area, the hex pane's width; 0 while the
// hex view is off.
[[nodiscard]] std::int32_t gridLeft(const EditorState& state);
// Pixels: the grid's width, the drawing area's less the hex pane's.
[[nodiscard]] std::int32_t gridWidth(const EditorState& state);

// Sizes and places the grid and the hex pane in the drawing area as last measured, with Cols
// as it is; shows or hides the hex pane.
void placePanes(EditorState& state, Platform& platform);

}  // namespace veldran
