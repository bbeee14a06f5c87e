// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The bytes of a file under a chunked load arrive in order, 10,000 at a time. Writing a byte
// that has not arrived yet first brings the file in up to it, so that its old value is the
// file's and no later chunk overwrites the edit.

#include <algorithm>
#include <cstdint>

#include "core/EditorState.h"

namespace veldran {

inline constexpr std::int32_t kLoadChunkSize = 10000;

// Reads the next chunk at LoadPos (fewer bytes at the end of the buffer) and copies it into the
// buffer; LoadPos moves on by a whole chunk. False when no load runs, or when the file could not
// deliver every byte (a read error, or the file shrank): LoadFailed is then set and nothing is
// copied.
[[nodiscard]] bool copyNextChunk(EditorState& state);

// Brings the file in up to and including `index`, if a load is running and has not got there.
void bringInThrough(EditorState& state, std::int64_t index);

// The bytes from this index on have not arrived: a load fills the buffer in order, and whatever
// writes a byte brings the file in up to it first, so they are all still the zeros the buffer was
// made of. What draws them takes them as zeros without reading them, since the loader's page
// faulter may be touching their pages.
[[nodiscard]] inline std::int64_t arrivedEnd(const EditorState& state) {
    return state.Loading() ? std::min(state.LoadPos(), state.LastIndex() + 1)
                           : state.LastIndex() + 1;
}

}  // namespace veldran
