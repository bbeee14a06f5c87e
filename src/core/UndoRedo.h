#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

inline constexpr std::int32_t kDefaultMaxUndo = 50;

// Empties both journals and sizes them for MaxUndo (the default depth when MaxUndo is below 0).
void setUpJournals(EditorState& state);

// Edit menu commands. An entry whose byte no longer exists (a shorter file was loaded, or the
// buffer was cut) is dropped when it comes up, and the next entry is taken instead.
void undoCommand(EditorState& state, Platform& platform);
void redoCommand(EditorState& state, Platform& platform);

}  // namespace veldran
