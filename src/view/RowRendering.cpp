// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/RowRendering.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/LoadedBytes.h"
#include "core/Markers.h"
#include "platform/CodePage932.h"
#include "view/ByteReadings.h"
#include "view/HexRendering.h"
#include "view/HexView.h"

namespace veldran {
namespace {

// What a byte shows when it stands alone in a cell; 0 marks a lead byte.
std::array<char16_t, 256> buildSingleGlyphs() {
    const CodePage932& cp = CodePage932::instance();
    std::array<char16_t, 256> glyphs{};
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        if (b == 8 || b == 9 || b == 10 || b == 12 || b == 13 || b == 24) {
            glyphs[b] = kControlPlaceholder;
        } else if (b < 0x20 || b == 0x7F) {
            glyphs[b] = kOtherControlGlyph;
        } else if (CodePage932::isLeadByte(byte)) {
            glyphs[b] = 0;
        } else if (cp.isMappedSingle(byte)) {
            glyphs[b] = cp.single(byte);
        } else {
            glyphs[b] = kUndefinedCellGlyph;
        }
    }
    return glyphs;
}

const std::array<char16_t, 256>& singleGlyphs() {
    static const std::array<char16_t, 256> glyphs = buildSingleGlyphs();
    return glyphs;
}

}  // namespace

int clampPixel(std::int64_t v) {
    constexpr std::int64_t kLimit = 1 << 24;
    return static_cast<int>(std::clamp<std::int64_t>(v, -kLimit, kLimit));
}

void rowText(const EditorState& state, std::int64_t rowStart, std::u16string& text,
             std::vector<std::int32_t>& cells) {
    const CodePage932& cp = CodePage932::instance();
    const auto& glyphs = singleGlyphs();
    const std::int32_t cols = std::max(state.Cols, 1);
    const std::int64_t last = state.LastIndex();
    const std::int64_t arrived = arrivedEnd(state);
    const std::uint8_t* buffer = state.DataBuffer.data();
    // Bytes that have not arrived are zeros, and not read (see arrivedEnd).
    const auto byteAt = [&](std::int64_t a) -> std::uint8_t { return a < arrived ? buffer[a] : 0; };
    // The cell after the last column shows the next row's first byte; beside the hex pane, whose
    // pairs end with the row, only the second half of a character that starts in the row.
    const std::int32_t lastCol = state.HexView ? cols - 1 : cols;
    text.clear();
    cells.clear();
    if (rowStart > last || rowStart < 0) return;
    for (std::int32_t j = 0; j <= lastCol; ++j) {
        const std::int64_t a = rowStart + j;
        if (a > last) break;
        const std::uint8_t b = byteAt(a);
        cells.push_back(j);
        if (const char16_t g = glyphs[b]; g != 0) {
            text.push_back(g);
            continue;
        }
        if (a == last) {  // a lead byte with no byte after it
            text.push_back(kUndefinedCellGlyph);
            continue;
        }
        const std::uint8_t t = byteAt(a + 1);
        if (t == 0) {  // the zero byte is not consumed and gets its own cell
            text.push_back(kUndefinedCellGlyph);
            continue;
        }
        const char16_t c = cp.pair(b, t);
        text.push_back(c == CodePage932::kSubstitute ? kUndefinedPairGlyph : c);
        ++j;  // the trail byte has no cell of its own
    }
}

void buildRowText(EditorState& state) {
    const std::int32_t rows = std::max(state.Rows, 0);
    const std::int32_t cols = std::max(state.Cols, 1);
    state.RowText.resize(static_cast<std::size_t>(rows) + 1);
    state.RowCells.resize(static_cast<std::size_t>(rows) + 1);
    for (std::int32_t r = 0; r <= rows; ++r)
        rowText(state, (state.TopRow + r) * cols, state.RowText[r], state.RowCells[r]);
}

TextPlace textPlace(const EditorState& state, std::int64_t index) {
    const std::int64_t row = index / state.Cols - state.TopRow;
    if (row < 0) return {-1, 0};
    if (row >= static_cast<std::int64_t>(state.RowText.size())) {
        return {static_cast<int>(state.RowText.size()), 0};
    }
    const auto r = static_cast<std::size_t>(row);
    const auto& cells = state.RowCells[r];
    const std::int64_t col = index % state.Cols;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::int64_t first = cells[i];
        const std::int64_t last = first + (CodePage932::isDoubleWidth(state.RowText[r][i]) ? 1 : 0);
        if (col < first) return {static_cast<int>(r), static_cast<int>(i)};
        if (col <= last) return {static_cast<int>(r), static_cast<int>(i)};
    }
    return {static_cast<int>(r), static_cast<int>(cells.size())};
}

TextMarks textMarks(const EditorState& state) {
    TextMarks marks;
    marks.columnsRight = clampPixel(std::int64_t{state.Cols} * state.CellWidth);
    const Marker& m0 = state.Markers[0];
    const Marker& m1 = state.Markers[1];
    const std::int64_t a0 = markerIndex(state, m0);
    if (m0.Active && a0 >= 0) {
        marks.hasCaret = true;
        marks.caret = textPlace(state, a0);
        // The rows drawn have been read: the byte is the one on screen.
        const bool drawn =
            marks.caret.row >= 0 && marks.caret.row < static_cast<int>(state.RowText.size());
        if (drawn && a0 <= state.LastIndex()) {
            marks.caretAddress = a0;
            marks.caretByte =
                a0 < arrivedEnd(state) ? state.DataBuffer[static_cast<std::size_t>(a0)] : 0;
        }
    }
    const std::int64_t a1 = markerIndex(state, m1);
    if (m0.Active && m1.Active && a0 >= 0 && a1 >= 0) {
        marks.hasSelection = true;
        marks.selectionFirst = textPlace(state, std::min(a0, a1));
        marks.selectionLast = textPlace(state, std::max(a0, a1));
    }
    return marks;
}

std::string valueText(std::int64_t valueDelta) {
    if (valueDelta > 0) return "Value:+" + std::to_string(valueDelta);
    if (valueDelta < 0) return "Value:" + std::to_string(valueDelta);
    return "Value:unchanged";
}

void GraphChange(EditorState& state, Platform& platform) {
    buildRowText(state);

    Surface& surface = platform.surface();
    surface.clear();
    const std::int64_t cw = state.CellWidth;
    const std::int64_t ch = state.CellHeight;
    std::vector<int> xs;
    for (std::size_t r = 0; r < state.RowText.size(); ++r) {
        const auto& cells = state.RowCells[r];
        xs.resize(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) xs[i] = clampPixel(cells[i] * cw);
        surface.printRow(clampPixel(static_cast<std::int64_t>(r) * ch), state.RowText[r], xs);
    }

    const Marker& m0 = state.Markers[0];
    const Marker& m1 = state.Markers[1];
    const std::int64_t top = state.TopRow;
    auto cellX = [&](const Marker& m) { return clampPixel(m.Col * cw); };
    auto cellTop = [&](const Marker& m) { return clampPixel((m.Row - top) * ch); };
    auto cellBottom = [&](const Marker& m) { return clampPixel((m.Row - top + 1) * ch); };

    if (m1.Active) {
        if (m0.Row == m1.Row) {
            surface.drawBox(cellX(m0), cellTop(m0), clampPixel(m1.Col * cw + cw), cellBottom(m1),
                            kSelectionOutlineColour);
        } else {
            const std::int32_t right = state.HexView ? gridWidth(state) : state.AreaWidth;
            for (const Marker* m : {&m0, &m1}) {
                surface.drawLine(cellX(*m), cellTop(*m), right, cellTop(*m),
                                 kSelectionOutlineColour);
                surface.drawLine(cellX(*m), cellBottom(*m), 0, cellBottom(*m),
                                 kSelectionOutlineColour);
            }
        }
    }
    for (const Marker& m : state.Markers) {
        if (!m.Active) continue;
        surface.drawBox(cellX(m), cellTop(m), clampPixel(m.Col * cw + cw), cellBottom(m), m.Color);
    }

    surface.setTextMarks(textMarks(state));
    if (state.HexView) drawHexPane(state, platform);
    showInspector(state, platform);
    platform.statusBar().setPanelText(1, valueText(state.ValueDelta));
}

}  // namespace veldran
