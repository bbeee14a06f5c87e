// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/HexRendering.h"

#include <algorithm>
#include <vector>

#include "core/LoadedBytes.h"
#include "core/Markers.h"
#include "view/HexView.h"
#include "view/RowRendering.h"

namespace veldran {

int caretNibble(const EditorState& state) {
    const Marker& cursor = state.Markers[0];
    return cursor.Active && state.HexNibbleAt >= 0 &&
                   markerIndex(state, cursor) == state.HexNibbleAt
               ? 1
               : 0;
}

void buildHexRowText(EditorState& state) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const HexRowLayout layout = hexLayoutOf(state);
    const std::int32_t rows = std::max(state.Rows, 0);
    const std::int64_t cols = layout.cols;
    const std::int64_t last = state.LastIndex();
    const std::uint8_t* buffer = state.DataBuffer.data();
    const std::int64_t arrived = arrivedEnd(state);  // zeros from there on, not read
    const std::int64_t pendingAt =
        state.HexPending >= 0 && caretNibble(state) == 1 ? state.HexNibbleAt : -1;

    state.HexRowText.resize(static_cast<std::size_t>(rows) + 1);
    for (std::int32_t r = 0; r <= rows; ++r) {
        std::u16string& text = state.HexRowText[static_cast<std::size_t>(r)];
        text.clear();
        const std::int64_t rowStart = (state.TopRow + r) * cols;
        if (rowStart > last || rowStart < 0) continue;
        const std::int64_t count = std::min(cols, last - rowStart + 1);
        text.assign(static_cast<std::size_t>(layout.pairCell(count - 1) + 2), u' ');
        auto address = static_cast<std::uint64_t>(rowStart);
        for (std::int32_t d = layout.digits - 1; d >= 0; --d, address >>= 4)
            text[static_cast<std::size_t>(d)] = kDigits[address & 0xF];
        for (std::int64_t j = 0; j < count; ++j) {
            const std::uint8_t b = rowStart + j < arrived ? buffer[rowStart + j] : 0;
            const auto at = static_cast<std::size_t>(layout.pairCell(j));
            text[at] = kDigits[rowStart + j == pendingAt ? state.HexPending : b >> 4];
            text[at + 1] = kDigits[b & 0xF];
        }
    }
}

PaneText hexPaneText(const EditorState& state) {
    PaneText t;
    std::size_t lines = 0;
    while (lines < state.HexRowText.size() && !state.HexRowText[lines].empty()) ++lines;
    t.lines = std::span(state.HexRowText).first(lines);
    t.cellWidth = state.CellWidth;
    t.lineHeight = state.CellHeight;

    std::vector<int> starts(lines);
    int total = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        starts[i] = total;
        total += static_cast<int>(state.HexRowText[i].size()) + 1;
    }
    if (lines > 0) --total;  // no "\n" after the last line

    const HexRowLayout layout = hexLayoutOf(state);
    // Where the pair of byte `index` (>= 0) starts, or ends with `after`; the end of its line
    // for a byte past the line's last, the text's ends for one above or below the lines.
    const auto offsetOf = [&](std::int64_t index, bool after) {
        const std::int64_t row = index / layout.cols - state.TopRow;
        if (row < 0) return 0;
        if (row >= static_cast<std::int64_t>(lines)) return total;
        const auto r = static_cast<std::size_t>(row);
        const std::int64_t cell = layout.pairCell(index % layout.cols) + (after ? 2 : 0);
        return starts[r] + static_cast<int>(std::min<std::int64_t>(
                               cell, static_cast<std::int64_t>(state.HexRowText[r].size())));
    };

    const Marker& m0 = state.Markers[0];
    const Marker& m1 = state.Markers[1];
    const std::int64_t a0 = markerIndex(state, m0);
    const std::int64_t row0 = a0 / layout.cols - state.TopRow;
    if (m0.Active && a0 >= 0 && row0 >= 0 && row0 < static_cast<std::int64_t>(lines)) {
        const bool onByte = a0 <= state.LastIndex();
        t.caret = offsetOf(a0, false) + (onByte ? caretNibble(state) : 0);
        if (onByte) {
            t.caretAddress = a0;
            t.caretByte =
                a0 < arrivedEnd(state) ? state.DataBuffer[static_cast<std::size_t>(a0)] : 0;
        }
    }
    const std::int64_t a1 = markerIndex(state, m1);
    if (m0.Active && m1.Active && a0 >= 0 && a1 >= 0) {
        const int start = offsetOf(std::min(a0, a1), false);
        const int end = offsetOf(std::max(a0, a1), true);
        if (end > start) {
            t.selectionStart = start;
            t.selectionEnd = end;
        }
    }
    return t;
}

void drawHexPane(EditorState& state, Platform& platform) {
    buildHexRowText(state);
    HexPane& pane = platform.hexPane();
    Surface& surface = pane.surface();
    surface.clear();
    const HexRowLayout layout = hexLayoutOf(state);
    const std::int64_t cw = state.CellWidth;
    const std::int64_t ch = state.CellHeight;

    // Every character has a cell of its own, so one list of positions serves every row.
    std::size_t longest = 0;
    for (const std::u16string& text : state.HexRowText) longest = std::max(longest, text.size());
    std::vector<int> xs(longest);
    for (std::size_t k = 0; k < longest; ++k) xs[k] = clampPixel(static_cast<std::int64_t>(k) * cw);
    for (std::size_t r = 0; r < state.HexRowText.size(); ++r) {
        const std::u16string& text = state.HexRowText[r];
        surface.printRow(clampPixel(static_cast<std::int64_t>(r) * ch), text,
                         std::span(xs).first(text.size()));
    }

    const Marker& m0 = state.Markers[0];
    const Marker& m1 = state.Markers[1];
    const std::int64_t top = state.TopRow;
    const auto pairX = [&](const Marker& m) { return layout.pairCell(m.Col) * cw; };
    const auto cellTop = [&](const Marker& m) { return clampPixel((m.Row - top) * ch); };
    const auto cellBottom = [&](const Marker& m) { return clampPixel((m.Row - top + 1) * ch); };
    if (m1.Active) {
        if (m0.Row == m1.Row) {
            surface.drawBox(clampPixel(pairX(m0)), cellTop(m0), clampPixel(pairX(m1) + 2 * cw),
                            cellBottom(m1), kSelectionOutlineColour);
        } else {
            const int right = clampPixel(layout.pairsEnd() * cw);
            const int left = clampPixel(layout.pairCell(0) * cw);
            for (const Marker* m : {&m0, &m1}) {
                surface.drawLine(clampPixel(pairX(*m)), cellTop(*m), right, cellTop(*m),
                                 kSelectionOutlineColour);
                surface.drawLine(clampPixel(pairX(*m)), cellBottom(*m), left, cellBottom(*m),
                                 kSelectionOutlineColour);
            }
        }
    }
    // The cursor's box holds its pair, or only the low digit while the caret stands there.
    const int nibble = caretNibble(state);
    for (std::size_t i = 0; i < state.Markers.size(); ++i) {
        const Marker& m = state.Markers[i];
        if (!m.Active) continue;
        const bool low = i == 0 && nibble == 1;
        const std::int64_t x = pairX(m) + (low ? cw : 0);
        surface.drawBox(clampPixel(x), cellTop(m), clampPixel(x + (low ? cw : 2 * cw)),
                        cellBottom(m), m.Color);
    }
    pane.setText(hexPaneText(state));
}

}  // namespace veldran
