// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/BringIn.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "core/LoadedBytes.h"

namespace veldran {

void bringInShowingBusy(EditorState& state, Platform& platform, std::int64_t index) {
    if (!state.Loading() || index < state.LoadPos()) return;
    const std::int64_t through = std::min<std::int64_t>(index, state.LastIndex());
    std::optional<BusyPointer> busy;
    if (through - state.LoadPos() + 1 >= static_cast<std::int64_t>(kBusyWorkBytes))
        busy.emplace(platform.window(), true);
    // Less than that comes from the page cache at once, but a slow disk may take seconds over
    // it: the pointer turns busy once the wait has lasted as long as a user notices.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    while (state.Loading() && state.LoadPos() <= through) {
        if (!copyNextChunk(state)) return;
        if (!busy && Clock::now() - start >= kBusyAfter) busy.emplace(platform.window(), true);
    }
}

}  // namespace veldran
