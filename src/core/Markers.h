// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The cursor (marker 0) and the selection end (marker 1). None of these redraws.

#include <cstdint>

#include "core/EditorState.h"

namespace veldran {

// The byte index a marker stands on with the current Cols; may lie past LastIndex.
[[nodiscard]] std::int64_t markerIndex(const EditorState& state, const Marker& marker);

// Marker 0 on the cell under the pointer, active.
void setCursor(EditorState& state);
// Marker 1 on the cell under the pointer, active only while marker 0 is.
void setSelectionEnd(EditorState& state);
// Both markers off the grid and inactive.
void clearMarkers(EditorState& state);
// Marker 0 one cell on, to column 0 of the next row after the last column.
void advanceCursor(EditorState& state);

struct ByteRange {
    std::int64_t start = 0;
    std::int64_t count = 0;
};
// The bytes from marker 0 to marker 1, both included, in either order.
[[nodiscard]] ByteRange selectionRange(const EditorState& state);
// The same range cut to the bytes that exist; count 0 when none of it does.
[[nodiscard]] ByteRange selectionRangeInBuffer(const EditorState& state);

void hideSelectionEnd(EditorState& state);
// Both markers, active or not, on the bytes they stand on now once rows are `newCols` long.
// Their positions keep the sign of the byte index (the remainder takes the dividend's sign).
void keepMarkersOnTheirBytes(EditorState& state, std::int32_t newCols);
// Marker `i` on byte `index` with the current Cols; its Active flag stays as it was.
void moveMarkerTo(EditorState& state, int i, std::int64_t index);
// Marker 0 on the first byte of a match at p, marker 1 on its last (inactive for one byte).
// The last byte is not wrapped: a match that wraps leaves marker 1 past LastIndex.
void placeMatch(EditorState& state, std::int64_t p, std::int64_t length);

}  // namespace veldran
