// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/Markers.h"

#include <algorithm>

namespace veldran {
namespace {

void placeAt(Marker& m, std::int64_t index, std::int32_t cols) {
    m.Col = static_cast<std::int32_t>(index % cols);
    m.Row = index / cols;
}

}  // namespace

std::int64_t markerIndex(const EditorState& state, const Marker& marker) {
    return marker.Row * state.Cols + marker.Col;
}

void keepMarkersOnTheirBytes(EditorState& state, std::int32_t newCols) {
    const std::int64_t oldCols = std::max(state.Cols, 1);
    for (Marker& m : state.Markers) placeAt(m, m.Row * oldCols + m.Col, newCols);
}

void moveMarkerTo(EditorState& state, int i, std::int64_t index) {
    placeAt(state.Markers[static_cast<std::size_t>(i)], index, state.Cols);
}

void setCursor(EditorState& state) {
    Marker& m = state.Markers[0];
    m.Col = state.PointerCol;
    m.Row = state.PointerRow + state.TopRow;
    m.Active = true;
}

void setSelectionEnd(EditorState& state) {
    Marker& m = state.Markers[1];
    m.Col = state.PointerCol;
    m.Row = state.PointerRow + state.TopRow;
    m.Active = state.Markers[0].Active;
}

void clearMarkers(EditorState& state) {
    for (Marker& m : state.Markers) {
        m.Col = -1;
        m.Row = -1;
        m.Active = false;
    }
}

void advanceCursor(EditorState& state) {
    Marker& m = state.Markers[0];
    if (++m.Col == state.Cols) {
        m.Col = 0;
        ++m.Row;
    }
}

ByteRange selectionRange(const EditorState& state) {
    const std::int64_t a0 = markerIndex(state, state.Markers[0]);
    const std::int64_t a1 = markerIndex(state, state.Markers[1]);
    return {std::min(a0, a1), (a0 > a1 ? a0 - a1 : a1 - a0) + 1};
}

ByteRange selectionRangeInBuffer(const EditorState& state) {
    const ByteRange r = selectionRange(state);
    const std::int64_t first = std::max<std::int64_t>(r.start, 0);
    const std::int64_t last = std::min<std::int64_t>(r.start + r.count - 1, state.LastIndex());
    if (first > last) return {first, 0};
    return {first, last - first + 1};
}

void hideSelectionEnd(EditorState& state) {
    state.Markers[1].Active = false;
}

void placeMatch(EditorState& state, std::int64_t p, std::int64_t length) {
    const std::int32_t cols = std::max(state.Cols, 1);
    placeAt(state.Markers[0], p, cols);
    state.Markers[0].Active = true;
    if (length > 1) {
        placeAt(state.Markers[1], p + length - 1, cols);
        state.Markers[1].Active = true;
    } else {
        state.Markers[1].Active = false;
    }
}

}  // namespace veldran
