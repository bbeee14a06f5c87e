// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Drawing the hex pane: each visible row's address and pairs, the selection outline and the
// marker boxes over the pairs, as the grid draws them over the cells.

#include <cstdint>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// 1 while the caret stands on the low nibble of the cursor's byte, else 0.
[[nodiscard]] int caretNibble(const EditorState& state);

// Rebuilds HexRowText: Rows + 1 lines, one character a cell (blanks included), empty past the
// last byte. A high nibble typed and not yet written shows in its pair.
void buildHexRowText(EditorState& state);

// Where a screen reader finds the markers in the hex pane's rows (HexRowText): the caret on the
// cursor's pair (on its low digit while the caret stands there, with the digit held), the
// selection from the first digit of its first pair to the second of its last.
[[nodiscard]] TextMarks hexTextMarks(const EditorState& state);

// Draws the hex pane from HexRowText's rebuild, with the markers, and ends with its text marks.
void drawHexPane(EditorState& state, Platform& platform);

}  // namespace veldran
