// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/EditorState.h"

namespace veldran {

// The one edit primitive: journals the old byte for undo, moves ValueDelta and writes the byte.
// Callers keep 0 <= DataAddress <= LastIndex; an index outside it is ignored.
void DataChange(EditorState& state, std::int64_t DataAddress, std::uint8_t ChangeValue);

// What DataChange once per byte leaves, lowest index first from `first` and stopping at
// LastIndex: the same buffer, value total and journals. Only the changes the undo journal can
// keep are journaled, so a run of n bytes costs O(n) copying plus O(MaxUndo) journal work.
// Returns the number of bytes written; a start outside the buffer writes none. Throws
// std::bad_alloc, with nothing changed, when the journal cannot get its room.
// `followedBy` counts the changes the caller makes right after this run (the rest of a long
// paste written piece by piece): the journal would drop as many of the oldest, so this run
// journals only what stays.
std::size_t changeBytes(EditorState& state, std::int64_t first, std::span<const std::uint8_t> bytes,
                        std::size_t followedBy = 0);

// Widens the written span (WrittenFirst, WrittenCount) to cover [first, first + count).
void noteWritten(EditorState& state, std::int64_t first, std::int64_t count);

}  // namespace veldran
