// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// Asks for the search text, keeps the answer (empty on cancel) in FindText, then finds next.
void findCommand(EditorState& state, Platform& platform);
// Asks for a byte pattern ("7F 45 ?? 46"), keeps it in FindBytes, then finds next. An answer
// that does not read as one beeps; it and a cancel change nothing.
void findBytesCommand(EditorState& state, Platform& platform);
// Repeats the last search, of the text or of the byte pattern, whichever was given last, after
// the cursor: both markers on the match, scrolled into view, redrawn; "見つかりません" when
// there is none. With no cursor a text is looked for after byte 0, a byte pattern from byte 0
// on. An empty FindText does nothing.
void findNextCommand(EditorState& state, Platform& platform);
// The same towards the start, from the byte before the cursor and round past the first byte;
// with no cursor a byte pattern is looked for from the last byte on.
void findPreviousCommand(EditorState& state, Platform& platform);

// Asks for an address (decimal, &H or &O) and puts the cursor there, its row in the middle of
// the view as a match's; beeps at an address past the buffer or an answer that is no number.
void goToAddressCommand(EditorState& state, Platform& platform);

// The Find menu's click event.
void MenuFind_Click(EditorState& state, Platform& platform, int Index);

}  // namespace veldran
