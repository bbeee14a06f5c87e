// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// Pointer movement over the drawing area: the cell and byte under the pointer, and the
// address and value there in panels 9, 11 and 12. Outside the area (a button held) and past
// the last byte the panels keep their texts. Near the end only the bytes that exist are
// combined, as if the missing high bytes were zero.
void bgWork_MouseMove(EditorState& state, Platform& platform, float x, float y);

}  // namespace veldran
