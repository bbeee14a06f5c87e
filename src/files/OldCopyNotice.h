// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Telling the user where the old bytes of a file are when a save could not put them back, and
// when a file is opened beside such a copy from an earlier run; putting them back, at the open,
// from the backup an interrupted rewrite left.

#include <string>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// After "ファイルのセーブ失敗": where the only old bytes of the pages written now lie, which the
// next open of the file puts back.
void reportKeptBackup(Platform& platform, const std::string& backup);

// Before the file `name` is read: the backups that saves of it left when they were cut short (a
// kill, a crash, a power cut, or a failed write whose undoing failed too). A file left part way
// is put back as it was before that save, and the user told so; one that could not be is left
// as it is, and the user is told why and where its old bytes are, once a run for each backup.
// True when the file was written.
[[nodiscard]] bool finishInterruptedSaves(EditorState& state, Platform& platform,
                                          const std::string& name);

// Once a run for each copy: the copies of old bytes that earlier saves left of the file `name`,
// their names shown exactly; beyond a few, their number and the oldest, with every one of them in
// the box's list that scrolls, so that the box fits on the screen however many there are.
void reportOldCopies(EditorState& state, Platform& platform, const std::string& name);

}  // namespace veldran
