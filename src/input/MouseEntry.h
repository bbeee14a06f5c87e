// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// A button pressed over the surface, at the cell the last pointer movement left. Left sets the
// cursor (with Shift alone the selection end), middle clears the markers, right opens the entry
// dialog. Nothing happens where no byte lies.
void bgWork_MouseDown(EditorState& state, Platform& platform, int Button, int Shift);

// The entry dialog for byte p, as a right click on it opens it, with the redraw that follows.
void openEntryDialog(EditorState& state, Platform& platform, std::int64_t p);

// A double click on the surface: both markers go, then the grid is redrawn.
void bgWork_DblClick(EditorState& state, Platform& platform);

// Writes an entry dialog's answer at byte p: a number as one to three little-endian bytes, or
// a text as its Shift_JIS bytes. Bytes that would fall past the last byte are dropped. False
// when the answer is a number out of range (nothing is written).
[[nodiscard]] bool writeEntry(EditorState& state, std::int64_t p, const std::string& answer);

}  // namespace veldran
