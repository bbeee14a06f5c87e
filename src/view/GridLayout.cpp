// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/GridLayout.h"

#include <algorithm>
#include <string>

#include "core/Markers.h"
#include "view/BringIn.h"
#include "view/HexView.h"
#include "view/RowRendering.h"

namespace veldran {

void showScrollPosition(const EditorState& state, Platform& platform) {
    platform.statusBar().setPanelText(
        10, std::to_string(state.TopRow) + "/" + std::to_string(state.Cols));
}

namespace {

bool scrollTo(EditorState& state, Platform& platform, std::int64_t top) {
    Slider& slider = platform.slider();
    const std::int64_t value = std::clamp<std::int64_t>(top, 0, slider.max());
    if (value == slider.value()) return false;
    slider.setValue(value);
    return state.TopRow == value;
}

}  // namespace

bool bringRowToMiddle(EditorState& state, Platform& platform, std::int64_t row) {
    // The line below the last whole row is partly visible and counts as in view.
    if (row >= state.TopRow && row <= state.TopRow + state.Rows) return false;
    return scrollTo(state, platform, row - state.Rows / 2);
}

bool bringRowIntoView(EditorState& state, Platform& platform, std::int64_t row) {
    const std::int64_t wholeRows = std::max(state.Rows, 1);
    if (row < state.TopRow) return scrollTo(state, platform, row);
    if (row >= state.TopRow + wholeRows) return scrollTo(state, platform, row - wholeRows + 1);
    return false;
}

void Form_Resize(EditorState& state, Platform& platform) {
    measureArea(state, platform);
    if (state.AreaWidth <= 0 || state.AreaHeight <= 0) return;

    const std::int32_t newCols = colsForArea(state);
    keepMarkersOnTheirBytes(state, newCols);
    state.Cols = newCols;
    state.Rows = rowsForArea(state);

    if (state.HexView)
        placePanes(state, platform);
    else
        platform.surface().setSize(state.AreaWidth, state.AreaHeight);
    Slider& slider = platform.slider();
    slider.setLeft(platform.window().clientWidth() - slider.width());
    slider.setHeight(platform.window().clientHeight() - platform.statusBar().height());
    slider.setLargeChange(state.Rows);
    // The maximum is set once, to its final value: passing through 1 first would clamp the
    // slider, and with it TopRow, to 1 on every resize.
    slider.setMax(sliderMaximum(state));

    GraphChange(state, platform);
    showScrollPosition(state, platform);
}

void Vscroll_Scroll(EditorState& state, Platform& platform) {
    state.TopRow = platform.slider().value();
    // Rows scrolled into view show the file's bytes, also where the load has not got yet.
    const std::int64_t lastShown = (state.TopRow + state.Rows) * state.Cols + state.Cols;
    bringInShowingBusy(state, platform, std::min<std::int64_t>(lastShown, state.LastIndex()));
    GraphChange(state, platform);
    showScrollPosition(state, platform);
}

void VScroll_Change(EditorState& state, Platform& platform) {
    Vscroll_Scroll(state, platform);
}

void fontCommand(EditorState& state, Platform& platform) {
    Dialogs& dialogs = platform.dialogs();
    if (!dialogs.showFont()) return;
    platform.surface().setFont(dialogs.font());
    platform.hexPane().surface().setFont(dialogs.font());
    measureCells(state, platform.surface());
    state.Cols = colsForArea(state);
    state.Rows = rowsForArea(state);
    // The hex pane is as wide as its cells, which the font has just changed.
    if (state.HexView) placePanes(state, platform);
}

}  // namespace veldran
