// SPDX-License-Identifier: GPL-3.0-or-later

// The grid's text as a screen reader reads it, on arbitrary bytes, grids and widths of the
// strip right of the last whole column: every byte of a whole column lies in exactly one
// character of its row's line, the box of each character is exactly the cells of its bytes (a
// pair cut at the row's end covers its lead byte's cell only, its trail byte being the next
// row's first), cut at the surface's bottom for a last row shown in part, the point at the
// middle of each cell's part shown names that character, and nothing in the strip is read,
// though the strip draws the next row's first byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NullPlatform.h"
#include "platform/GridText.h"
#include "view/RowRendering.h"

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    using namespace veldran;
    EditorState state;
    state.Cols = 1 + data[0] % 24;
    state.Rows = data[1] % 8;
    state.TopRow = data[2] % 4;
    state.CellWidth = 1 + data[3] % 9;
    state.CellHeight = 1 + data[4] % 6;
    const int strip = data[5] % state.CellWidth;
    // The surface's height may cut the last row shown.
    const int cut = (data[5] / 16) % state.CellHeight;
    const std::size_t bytes = size - 6;
    if (!state.DataBuffer.recreate(bytes)) return 0;
    for (std::size_t i = 0; i < bytes; ++i) state.DataBuffer[i] = data[6 + i];

    fuzz::NullPlatform platform;
    GraphChange(state, platform);
    std::vector<const SurfaceFrame::Row*> rows;
    for (const SurfaceFrame::Row& row : platform.surface().frame().rows()) rows.push_back(&row);
    const int cw = state.CellWidth;
    const int ch = state.CellHeight;
    const int right = state.Cols * cw;
    const int bottom = state.Rows * ch + cut;
    const GridText text(rows, platform.surface().marks(), right + strip, bottom, cw, ch);

    // How many bytes each offset holds.
    std::vector<int> held(static_cast<std::size_t>(text.length()), 0);
    for (std::size_t r = 0; r < state.RowText.size(); ++r) {
        const std::int64_t rowStart = (std::int64_t{state.TopRow} + std::int64_t(r)) * state.Cols;
        for (int c = 0; c < state.Cols && rowStart + c <= state.LastIndex(); ++c) {
            const TextPlace place = textPlace(state, rowStart + c);
            check(place.row == static_cast<int>(r));
            const int offset = text.offsetOf(place);
            check(offset >= 0 && offset < text.length() && text.text()[offset] != u'\n');
            check(text.lineAt(offset) == static_cast<int>(r));
            const TextBox box = text.characterBox(offset);
            const int x = c * cw;
            const int y = static_cast<int>(r) * ch;
            const int shown = std::min(ch, bottom - y);
            check(box.y == y && box.height == shown && box.x <= x && x + cw <= box.x + box.width);
            if (shown > 0) check(text.offsetAt(x + cw / 2, y + (shown - 1) / 2) == offset);
            check(text.offsetAt(x, y + shown) != offset);
            ++held[static_cast<std::size_t>(offset)];
        }
        if (strip > 0) check(text.offsetAt(right + strip / 2, static_cast<int>(r) * ch) == -1);
    }
    // Every character read is one or two bytes of whole columns, and as wide as they are.
    for (int offset = 0; offset < text.length(); ++offset) {
        if (text.text()[offset] == u'\n') continue;
        const int n = held[static_cast<std::size_t>(offset)];
        const TextBox box = text.characterBox(offset);
        check(n == 1 || n == 2);
        check(box.width == n * cw && box.x + box.width <= right);
    }
    return 0;
}
