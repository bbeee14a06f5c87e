// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Offering back the unsaved changes that a record in the state folder kept: after a file has
// loaded, at a start without a file, and for records whose file has gone. Nothing here applies
// changes over bytes other than those they were made on, and nothing removes a record without
// the user's word, but a save or a restore that took its place.

#include <string>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// Once the file has loaded: the newest record of its changes that no running program holds. Made
// on these very bytes, it is offered to restore (Yes), drop (No) or keep for later (Cancel); made
// on bytes the file no longer holds, it is offered to be saved under a new name, or kept.
void offerRecovery(EditorState& state, Platform& platform);

// At start-up: without a file, the records of a start's buffer, newest first, until one is
// restored; then every record whose file no longer exists, each to save, drop or keep.
void offerStartUpRecords(EditorState& state, Platform& platform, bool startedWithoutFile);

// Once a run: that changes cannot be recorded now (a full or unwritable state folder).
void reportRecordTrouble(EditorState& state, Platform& platform);

// The texts of the offers, for the tests of the real window.
[[nodiscard]] std::string recoveryQuestion(std::int64_t bytes, std::int64_t writtenMs);

}  // namespace veldran
