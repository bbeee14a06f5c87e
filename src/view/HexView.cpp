// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/HexView.h"

#include <algorithm>

namespace veldran {

HexRowLayout hexLayoutOf(const EditorState& state) {
    return {addressDigits(state.LastIndex()), std::max(state.Cols, 1)};
}

std::int32_t gridLeft(const EditorState& state) {
    if (!state.HexView) return 0;
    const std::int64_t left = hexLayoutOf(state).textCell() * state.CellWidth;
    return static_cast<std::int32_t>(std::min<std::int64_t>(left, state.AreaWidth));
}

std::int32_t gridWidth(const EditorState& state) {
    return state.AreaWidth - gridLeft(state);
}

void placePanes(EditorState& state, Platform& platform) {
    Surface& grid = platform.surface();
    if (!state.HexView) {
        grid.setLeft(0);
        grid.setSize(state.AreaWidth, state.AreaHeight);
        platform.hexPane().setShown(false);
        return;
    }
    const std::int32_t left = gridLeft(state);
    platform.hexPane().surface().setSize(left, state.AreaHeight);
    grid.setLeft(left);
    grid.setSize(state.AreaWidth - left, state.AreaHeight);
    platform.hexPane().setShown(true);
}

}  // namespace veldran
