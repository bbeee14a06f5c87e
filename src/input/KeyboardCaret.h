#pragma once
// The keyboard caret: while direct input is off, the movement keys move the cursor (marker 0)
// as a left click on the new byte would, or with Shift the selection end as a shift-click
// would, and the view follows. Return, the Menu key and Shift+F10 open the entry dialog at the
// cursor, as a right click there does.

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// The virtual-key numbers of the keys this handles.
namespace key_code {
inline constexpr int kReturn = 0x0D, kPageUp = 0x21, kPageDown = 0x22, kEnd = 0x23, kHome = 0x24,
                     kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kMenu = 0x5D,
                     kF10 = 0x79;
}

// A key pressed on the surface. Keys without a meaning here, and every key while direct input
// is on, do nothing: direct input writes on the release.
void bgWork_KeyDown(EditorState& state, Platform& platform, int KeyCode, int Shift);

}  // namespace veldran
