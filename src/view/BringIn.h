// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// Brings the file in up to and including `index` for a command the user waits on, as
// bringInThrough does, with the busy pointer while much of the file is still to come: from a
// slow disk that can take a long while.
void bringInShowingBusy(EditorState& state, Platform& platform, std::int64_t index);

}  // namespace veldran
