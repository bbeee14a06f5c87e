// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Small builders for editor states in tests.

#include <cstdint>
#include <sstream>
#include <vector>

#include "core/EditorState.h"
#include "core/UndoRedo.h"

namespace veldran::fake {

// A state holding `bytes` on a grid of cols x rows cells of 8 x 16 pixels, journals set up.
inline EditorState makeState(const std::vector<std::uint8_t>& bytes, std::int32_t cols = 16,
                             std::int32_t rows = 20, std::int32_t maxUndo = kDefaultMaxUndo) {
    EditorState s;
    (void)s.DataBuffer.recreate(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) s.DataBuffer[i] = bytes[i];
    s.Cols = cols;
    s.Rows = rows;
    s.CellWidth = 8;
    s.CellHeight = 16;
    s.AreaWidth = cols * 8;
    s.AreaHeight = rows * 16;
    s.MaxUndo = maxUndo;
    s.DisplayDigits = 1;
    s.Markers[0].Color = 0xFFFFFF;
    s.Markers[1].Color = 0x0000FF;
    setUpJournals(s);
    return s;
}

inline EditorState makeZeroState(std::size_t size, std::int32_t cols = 16, std::int32_t rows = 20,
                                 std::int32_t maxUndo = kDefaultMaxUndo) {
    return makeState(std::vector<std::uint8_t>(size, 0), cols, rows, maxUndo);
}

// A journal's entries, the oldest first.
[[nodiscard]] inline std::vector<JournalEntry> journalEntries(const ChangeStack& stack) {
    std::vector<JournalEntry> out;
    for (std::int32_t i = 0; i <= stack.Top(); ++i) out.push_back(stack.entry(i));
    return out;
}

// Bytes written as blank-separated hexadecimal: "41 42 82 A0".
[[nodiscard]] inline std::vector<std::uint8_t> hexBytes(const char* hex) {
    std::istringstream in(hex);
    std::vector<std::uint8_t> bytes;
    unsigned value = 0;
    while (in >> std::hex >> value) bytes.push_back(static_cast<std::uint8_t>(value));
    return bytes;
}

[[nodiscard]] inline std::vector<std::uint8_t> bufferBytes(const EditorState& s) {
    const auto b = s.DataBuffer.bytes();
    return {b.begin(), b.end()};
}

}  // namespace veldran::fake
