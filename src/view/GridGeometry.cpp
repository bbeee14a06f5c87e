// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/GridGeometry.h"

#include <algorithm>

#include "core/Rounding.h"
#include "view/HexLayout.h"

namespace veldran {

void measureCells(EditorState& state, const Surface& surface) {
    // A font that measures a blank as nothing would leave every division by zero.
    state.CellWidth = std::max(roundPixels(surface.textWidth(u" ")), 1);
    state.CellHeight = std::max(roundPixels(surface.textHeight(u" ")), 1);
}

void measureArea(EditorState& state, Platform& platform) {
    MainWindow& window = platform.window();
    state.AreaWidth = window.clientWidth() - platform.slider().width();
    state.AreaHeight = window.clientHeight() - platform.statusBar().height();
}

std::int32_t colsForArea(const EditorState& state) {
    return colsForArea(state, state.LastIndex());
}

std::int32_t colsForArea(const EditorState& state, std::int64_t lastIndex) {
    if (state.HexView) {
        return static_cast<std::int32_t>(
            hexColsForCells(state.AreaWidth / state.CellWidth, addressDigits(lastIndex)));
    }
    return std::max(state.AreaWidth / state.CellWidth, 1);
}

std::int32_t rowsForArea(const EditorState& state) {
    return std::max(state.AreaHeight / state.CellHeight, 0);
}

std::int64_t sliderMaximum(const EditorState& state) {
    const std::int64_t c = state.LastIndex() / state.Cols - state.Rows;
    return c > 0 ? c + 1 : 1;
}

}  // namespace veldran
