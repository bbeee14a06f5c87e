// SPDX-License-Identifier: GPL-3.0-or-later

// The hex view over arbitrary bytes on arbitrary grids, with markers anywhere and a digit held
// anywhere: every row's pairs where the layout puts them and reading the buffer's bytes, the
// text a screen reader reads with its caret on the digit it stands on and its selection from a
// digit to a digit, and the data inspector at any address reading only what remains.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "NullPlatform.h"
#include "core/Markers.h"
#include "platform/GridText.h"
#include "view/ByteReadings.h"
#include "view/HexRendering.h"
#include "view/HexView.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    using namespace veldran;
    EditorState state;
    state.HexView = true;
    state.Cols = 1 + data[0] % 40;
    state.Rows = data[1] % 12;
    state.TopRow = data[2] % 8;
    state.CellWidth = 7;
    state.CellHeight = 20;
    const std::size_t bytes = size - 8;
    // An exact-size block so that AddressSanitizer sees any read past the end.
    if (!state.DataBuffer.recreate(bytes)) return 0;
    for (std::size_t i = 0; i < bytes; ++i) state.DataBuffer[i] = data[8 + i];
    // Markers and the digit held may stand past the end, as after a shorter load.
    const auto at = [&](std::uint8_t b) { return static_cast<std::int64_t>(b) * 3 - 20; };
    state.Markers[0].Active = (data[3] & 1) != 0;
    state.Markers[1].Active = (data[3] & 2) != 0;
    moveMarkerTo(state, 0, std::max<std::int64_t>(at(data[4]), 0));
    moveMarkerTo(state, 1, std::max<std::int64_t>(at(data[5]), 0));
    if ((data[3] & 4) != 0) {
        state.HexNibbleAt = markerIndex(state, state.Markers[0]);
        state.HexPending = (data[3] & 8) != 0 ? data[6] % 16 : -1;
    }

    buildHexRowText(state);
    const HexRowLayout layout = hexLayoutOf(state);
    if (state.HexRowText.size() != static_cast<std::size_t>(state.Rows) + 1) __builtin_trap();
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    const auto digit = [](char16_t c, int v) { return c == kDigits[v]; };
    for (std::size_t r = 0; r < state.HexRowText.size(); ++r) {
        const std::u16string& text = state.HexRowText[r];
        const std::int64_t rowStart = (state.TopRow + static_cast<std::int64_t>(r)) * state.Cols;
        if (text.empty()) continue;
        if (rowStart > state.LastIndex()) __builtin_trap();
        if (static_cast<std::int64_t>(text.size()) > layout.pairsEnd()) __builtin_trap();
        for (std::int64_t j = 0; j < state.Cols && rowStart + j <= state.LastIndex(); ++j) {
            const auto cell = static_cast<std::size_t>(layout.pairCell(j));
            const std::uint8_t b = state.DataBuffer[static_cast<std::size_t>(rowStart + j)];
            const bool held = rowStart + j == state.HexNibbleAt && state.HexPending >= 0 &&
                              caretNibble(state) == 1;
            if (cell + 1 >= text.size()) __builtin_trap();
            if (!held && !digit(text[cell], b >> 4)) __builtin_trap();
            if (!digit(text[cell + 1], b & 0xF)) __builtin_trap();
        }
    }
    // The pane as a screen reader reads it: the caret on the digit of the cursor's pair it
    // stands on, as shown (a digit held in place of the high one), the selection from a digit
    // to a digit.
    fuzz::NullPlatform platform;
    drawHexPane(state, platform);
    const fuzz::NullSurface& pane = platform.hexPane().surface();
    std::vector<const SurfaceFrame::Row*> rows;
    for (const SurfaceFrame::Row& row : pane.frame().rows())
        if (!row.text.empty()) rows.push_back(&row);
    const TextMarks& marks = pane.marks();
    const int cw = state.CellWidth;
    const int ch = state.CellHeight;
    const GridText read(rows, marks, static_cast<int>(layout.pairsEnd()) * cw,
                        (state.Rows + 1) * ch, cw, ch);
    const std::u16string& all = read.text();
    const auto isDigit = [&](int offset) {
        return offset >= 0 && offset < read.length() &&
               std::u16string_view(kDigits).find(all[static_cast<std::size_t>(offset)]) !=
                   std::u16string_view::npos;
    };
    if (marks.caretAddress >= 0) {
        const std::int64_t cursor = markerIndex(state, state.Markers[0]);
        if (marks.caretAddress != cursor || cursor > state.LastIndex()) __builtin_trap();
        const std::uint8_t b = state.DataBuffer[static_cast<std::size_t>(cursor)];
        const int high = marks.heldDigit >= 0 ? marks.heldDigit : b >> 4;
        const int caret = read.caret();
        if (marks.heldDigit >= 0 && marks.caretNibble != 1) __builtin_trap();
        if (!isDigit(caret)) __builtin_trap();
        if (!digit(all[static_cast<std::size_t>(caret)], marks.caretNibble == 0 ? high : b & 0xF))
            __builtin_trap();
        if (marks.caretNibble == 1 && !digit(all[static_cast<std::size_t>(caret) - 1], high))
            __builtin_trap();
    }
    if (read.hasSelection() &&
        (!isDigit(read.selectionStart()) || !isDigit(read.selectionEnd() - 1)))
        __builtin_trap();

    const std::int64_t address = at(data[7]);
    const std::int64_t remain = state.LastIndex() - address + 1;
    std::span<const std::uint8_t> from;
    if (address >= 0 && remain > 0)
        from = std::span(state.DataBuffer.data() + address, static_cast<std::size_t>(remain));
    if (inspectorRows(from.empty() ? -1 : address, from).size() != 22) __builtin_trap();
    return 0;
}
