// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// A key released on the surface: written at the cursor while direct input is on.
void bgWork_KeyUp(EditorState& state, Platform& platform, int KeyCode, int Shift);
// A key released on the slider: written at the cursor while the Kana item is checked.
void Vscroll_KeyUp(EditorState& state, Platform& platform, int KeyCode, int Shift);

// Writes a key's code as one byte at the cursor and moves the cursor on. A cursor that lies
// past the last byte (after a shorter load, or typed past the end) writes nothing and stays.
void kbdInput(EditorState& state, Platform& platform, std::int16_t KeyCode);

}  // namespace veldran
