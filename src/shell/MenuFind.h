#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// Asks for the search text, keeps the answer (empty on cancel) in FindText, then finds next.
void findCommand(EditorState& state, Platform& platform);
// Finds FindText after the cursor: both markers on the match, scrolled into view, redrawn;
// "見つかりません" when there is none. An empty FindText does nothing.
void findNextCommand(EditorState& state, Platform& platform);

// The Find menu's click event.
void MenuFind_Click(EditorState& state, Platform& platform, int Index);

}  // namespace veldran
