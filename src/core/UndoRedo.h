// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/EditorState.h"

namespace veldran {

inline constexpr std::int32_t kDefaultMaxUndo = 50;

// Empties both journals and sizes them for MaxUndo (the default depth when MaxUndo is below 0).
void setUpJournals(EditorState& state);

// One step back or forward. An entry whose byte no longer exists (a shorter file was loaded,
// or the buffer was cut) is dropped when it comes up, and the next entry is taken instead.
// False when the journal holds nothing to take: nothing changes then.
[[nodiscard]] bool undoOnce(EditorState& state);
[[nodiscard]] bool redoOnce(EditorState& state);

}  // namespace veldran
