// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Copy and paste through the program's own data stock and the clipboard. Both carry text: the
// selected bytes as Shift_JIS text, pasted back as that text's bytes.

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// The selection as text into the stock (as UTF-16LE) or onto the clipboard; marker 1 is hidden
// afterwards. Only the part of the selection that lies in the buffer is copied; a selection
// wholly past the end leaves both stores as they were. A large one shows the busy pointer.
void copyToStock(EditorState& state, Platform& platform);
void copyToClipboard(EditorState& state, Platform& platform);

// The stock's or the clipboard's text as bytes at the cursor, stopping at the end of the buffer:
// the bytes, the value total and the journals as one DataChange per byte leaves them.
void pasteFromStock(EditorState& state, Platform& platform);
void pasteFromClipboard(EditorState& state, Platform& platform);

}  // namespace veldran
