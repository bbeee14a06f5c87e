// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The grid's geometry: numbers in, numbers out, from the surface's font and the window's size.

#include <cstdint>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// Cell size from the surface's font: the rounded width and height of one blank (at least 1).
void measureCells(EditorState& state, const Surface& surface);
// Drawing area from the window's client size, less the slider and the status bar.
void measureArea(EditorState& state, Platform& platform);
// Columns and rows that the last measured area holds; Cols is at least 1. With the hex view on,
// each byte also takes its pair in the hex pane, beside its address.
[[nodiscard]] std::int32_t colsForArea(const EditorState& state);
// The same for a buffer whose last index will be `lastIndex` (a file about to be loaded).
[[nodiscard]] std::int32_t colsForArea(const EditorState& state, std::int64_t lastIndex);
[[nodiscard]] std::int32_t rowsForArea(const EditorState& state);
// The slider's maximum for the buffer and grid, in rows: never below 1.
[[nodiscard]] std::int64_t sliderMaximum(const EditorState& state);

}  // namespace veldran
