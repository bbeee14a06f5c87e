#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// A double click on the surface: both markers go, then the grid is redrawn.
void bgWork_DblClick(EditorState& state, Platform& platform);

}  // namespace veldran
