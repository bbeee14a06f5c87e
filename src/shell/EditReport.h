// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// What a screen reader is told of the bytes a command wrote (WrittenFirst, WrittenCount): where,
// the bytes themselves or, for more than a few, their count, and the new value total, as
// "&H26 に 41 42 を書き込み、Value:+3".
[[nodiscard]] std::string writtenText(const EditorState& state);

// After a command that wrote bytes: a screen reader hears writtenText, and panels 9, 11 and 12
// show the cursor's byte as it now is when the edit began at the cursor (`cursorBefore`, where
// it stood before the command) or they read the cursor already.
void reportEdit(EditorState& state, Platform& platform, std::optional<std::int64_t> cursorBefore);

}  // namespace veldran
