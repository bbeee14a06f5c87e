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

TextMarks hexTextMarks(const EditorState& state) {
    TextMarks marks;
    const HexRowLayout layout = hexLayoutOf(state);
    const auto lines = static_cast<std::int64_t>(state.HexRowText.size());
    // The digit `nibble` of byte `index`'s pair; a row above or below those built stands for the
    // start or the end of the text.
    const auto placeOf = [&](std::int64_t index, int nibble) {
        const std::int64_t row = index / layout.cols - state.TopRow;
        if (row < 0) return TextPlace{-1, 0};
        if (row >= lines) return TextPlace{static_cast<int>(lines), 0};
        return TextPlace{static_cast<int>(row),
                         static_cast<int>(layout.pairCell(index % layout.cols)) + nibble};
    };
    const Marker& m0 = state.Markers[0];
    const Marker& m1 = state.Markers[1];
    const std::int64_t a0 = markerIndex(state, m0);
    if (m0.Active && a0 >= 0) {
        const bool onByte = a0 <= state.LastIndex();
        const int nibble = onByte ? caretNibble(state) : 0;
        marks.hasCaret = true;
        marks.caret = placeOf(a0, nibble);
        const bool drawn = marks.caret.row >= 0 && marks.caret.row < lines;
        if (drawn && onByte) {
            marks.caretAddress = a0;
            marks.caretByte =
                a0 < arrivedEnd(state) ? state.DataBuffer[static_cast<std::size_t>(a0)] : 0;
            marks.caretNibble = nibble;
            marks.heldDigit = nibble == 1 ? state.HexPending : -1;
        }
    }
    const std::int64_t a1 = markerIndex(state, m1);
    if (m0.Active && m1.Active && a0 >= 0 && a1 >= 0) {
        marks.hasSelection = true;
        marks.selectionFirst = placeOf(std::min(a0, a1), 0);
        marks.selectionLast = placeOf(std::max(a0, a1), 1);
    }
    return marks;
}

void drawHexPane(EditorState& state, Platform& platform) {
    buildHexRowText(state);
    Surface& surface = platform.hexPane().surface();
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
    surface.setTextMarks(hexTextMarks(state));
}

}  // namespace veldran
