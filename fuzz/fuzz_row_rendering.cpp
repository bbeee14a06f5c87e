// SPDX-License-Identifier: GPL-3.0-or-later

// Row rendering of arbitrary bytes on arbitrary grids: every cell inside its row, every byte
// read inside the buffer.

#include <cstddef>
#include <cstdint>

#include "view/RowRendering.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    using namespace veldran;
    EditorState state;
    state.Cols = 1 + data[0] % 64;
    state.Rows = data[1] % 16;
    state.TopRow = data[2] % 8;
    state.CellWidth = 7;
    state.CellHeight = 20;
    const std::size_t bytes = size - 3;
    // An exact-size block so that AddressSanitizer sees any read past the end.
    if (!state.DataBuffer.recreate(bytes)) return 0;
    for (std::size_t i = 0; i < bytes; ++i) state.DataBuffer[i] = data[3 + i];
    buildRowText(state);
    if (state.RowText.size() != static_cast<std::size_t>(state.Rows) + 1) __builtin_trap();
    for (std::size_t r = 0; r < state.RowText.size(); ++r) {
        const auto& cells = state.RowCells[r];
        if (cells.size() != state.RowText[r].size()) __builtin_trap();
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (cells[i] < 0 || cells[i] > state.Cols) __builtin_trap();
            if (i > 0 && cells[i] <= cells[i - 1]) __builtin_trap();
        }
    }
    return 0;
}
