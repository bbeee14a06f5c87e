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

// Pointer movement over the hex pane, in its pixels: a pair and the blanks after it stand for
// the pair's byte, as that byte's cell does in the grid; over the address and the blanks around
// the pairs lies no byte (the pointer fields then hold -1 for the column and the address).
void bgHex_MouseMove(EditorState& state, Platform& platform, float x, float y);

// The same readout for the cursor's byte, for a cursor moved by a key, a jump to an address or a
// match: the keyboard's user reads there what the pointer would show over it, until the pointer
// moves over the grid again. The pointer fields keep what the pointer left; without a cursor,
// or with one past the last byte, the panels keep their texts. The panels' descriptions say
// for a screen reader whose byte they read, the pointer's or the cursor's (ReadoutAtCursor).
void caretReadout(EditorState& state, Platform& platform);

}  // namespace veldran
