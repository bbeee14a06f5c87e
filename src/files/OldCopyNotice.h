// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Telling the user where the old bytes of a file are when a save could not put them back, and
// when a file is opened beside such a copy from an earlier run.

#include <string>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// After "ファイルのセーブ失敗": where the only copy of the file's old bytes now lies.
void reportKeptCopy(EditorState& state, Platform& platform, const std::string& copy);

// Once a run for each copy: the copies of old bytes that earlier saves left of the file `name`,
// their names shown exactly; beyond a few, their number and the oldest, with every one of them in
// the box's list that scrolls, so that the box fits on the screen however many there are.
void reportOldCopies(EditorState& state, Platform& platform, const std::string& name);

}  // namespace veldran
