// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

inline constexpr const char* kSaveFailedMessage = "ファイルのセーブ失敗";
inline constexpr const char* kChangedOnDiskQuestion =
    "ファイルは読み込んだ後にほかのプログラムによって変更されています。上書きしますか？";

// A save of this many bytes or more shows the busy pointer: it takes longer than a moment
// (a few hundred MB/s when the copy of the old content is made too).
inline constexpr std::size_t kBusySaveSize = std::size_t{32} << 20;

// Writes the whole buffer to CurrentFile, asking for a name first when there is none. The file
// is replaced whole or not at all; a failure is reported to the user. Over the file that was
// loaded, when another program has changed it since, it asks first. Once the bytes are on disk
// the record of unsaved changes goes.
void fSave(EditorState& state, Platform& platform);

}  // namespace veldran
