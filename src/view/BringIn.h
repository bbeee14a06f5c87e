// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <chrono>
#include <cstdint>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// How long a command may wait for the file without the busy pointer.
inline constexpr std::chrono::milliseconds kBusyAfter{300};

// Brings the file in up to and including `index` for a command the user waits on, as
// bringInThrough does, with the busy pointer while much of the file is still to come, or once
// the wait has lasted `kBusyAfter`: from a slow disk even a little can take a long while.
void bringInShowingBusy(EditorState& state, Platform& platform, std::int64_t index);

}  // namespace veldran
