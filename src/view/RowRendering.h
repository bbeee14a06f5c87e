// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// Glyphs the grid shows for bytes that have no character of their own.
inline constexpr char16_t kControlPlaceholder = u'\uFF65';  // for 8, 9, 10, 12, 13 and 24
inline constexpr char16_t kOtherControlGlyph = u'.';        // other control codes and 0x7F
// A byte sequence the code page does not define: one cell (an unmapped single byte, a lead byte
// at the end of the buffer or before a zero byte) or two (an undefined pair).
inline constexpr char16_t kUndefinedCellGlyph = u'?';
inline constexpr char16_t kUndefinedPairGlyph = u'\u30FB';

// Pixel coordinates of markers far off the surface are kept in a range every painter takes.
[[nodiscard]] int clampPixel(std::int64_t v);

// The row that starts at byte `rowStart` as it is drawn: a character for each cell or pair of
// cells, and the cell each starts in, up to and including cell Cols (the strip right of the
// whole columns, which shows the next row's first byte). Reads only bytes already there.
void rowText(const EditorState& state, std::int64_t rowStart, std::u16string& text,
             std::vector<std::int32_t>& cells);

// Rebuilds RowText and RowCells for the visible grid: Rows + 1 lines of up to Cols + 1 cells.
void buildRowText(EditorState& state);

// The place of byte `index` in RowText: the character drawn on its cell, or on the pair that
// covers it; past the end of a row's text for a cell after its last character; a row before the
// first or after the last for a byte above or below the rows.
[[nodiscard]] TextPlace textPlace(const EditorState& state, std::int64_t index);

// Where the cursor and the selection stand in RowText, for screen readers.
[[nodiscard]] TextMarks textMarks(const EditorState& state);

// The value total as status panel 1 shows it: "Value:+12", "Value:-3", "Value:unchanged".
[[nodiscard]] std::string valueText(std::int64_t valueDelta);

// The one redraw: rows, selection outline, marker boxes, and the value total in panel 1.
void GraphChange(EditorState& state, Platform& platform);

}  // namespace veldran
