#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// The Edit menu's click event: runs the item's command, then always redraws.
void MenuEdit_Click(EditorState& state, Platform& platform, int Index);

}  // namespace veldran
