// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

inline constexpr const char* kSaveFailedMessage = "ファイルのセーブ失敗";

// Writes the whole buffer to CurrentFile, asking for a name first when there is none. The file
// is replaced whole or not at all; a failure is reported to the user.
void fSave(EditorState& state, Platform& platform);

}  // namespace veldran
