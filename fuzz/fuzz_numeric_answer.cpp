// SPDX-License-Identifier: GPL-3.0-or-later

// The entry dialog's answer: any text read as a number or written as Shift_JIS bytes into a
// small buffer at any position, never beyond its end.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/NumberText.h"
#include "core/UndoRedo.h"
#include "input/MouseEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using namespace veldran;
    const std::int32_t bufferSize = 1 + data[0] % 16;
    const std::string answer(reinterpret_cast<const char*>(data) + 1, size - 1);

    (void)numericPrefix(answer);
    (void)parseNumber(answer);

    EditorState state;
    if (!state.DataBuffer.recreate(static_cast<std::size_t>(bufferSize))) return 0;
    state.MaxUndo = 8;
    setUpJournals(state);
    const auto p = static_cast<std::int64_t>(size % static_cast<std::size_t>(bufferSize));
    const bool written = writeEntry(state, p, answer);
    // Every journaled change lies inside the buffer.
    for (std::int32_t i = 0; i <= state.UndoStack.Top(); ++i) {
        const auto a = state.UndoStack.entry(i).Address;
        if (a < p || a > state.LastIndex()) __builtin_trap();
    }
    if (!written && state.UndoStack.Top() != -1) __builtin_trap();
    return 0;
}
