// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Hex digits typed on the hex pane while direct input is off. The first digit of a byte is held
// and shown in its pair, with the caret on the low digit; the second writes the byte whole
// through the edit primitive (one journal entry) and moves the cursor on. Backspace moves the
// caret back one nibble and writes nothing: from a low nibble to its own high one, dropping a
// digit held there, from a high nibble to the low one of the byte before.

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// A key pressed on the hex pane: the hex digits (0-9, A-F, keypad digits) and Backspace as
// above, any other key as on the grid (the keyboard caret). Nothing while direct input is on:
// it writes on the release, in this pane as in the grid. True when the cursor moved or a byte
// was written.
bool bgHex_KeyDown(EditorState& state, Platform& platform, int KeyCode, int Shift);

// Ends the typing of a byte before anything else happens to it: a digit held is written with the
// byte's own low nibble (one journal entry) and the caret leaves the low nibble. True when the
// panes need a redraw for it.
bool settleNibble(EditorState& state);

}  // namespace veldran
