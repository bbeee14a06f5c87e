// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/BringIn.h"

#include <algorithm>

#include "core/LoadedBytes.h"

namespace veldran {

void bringInShowingBusy(EditorState& state, Platform& platform, std::int64_t index) {
    if (!state.Loading || index < state.LoadPos) return;
    const std::int64_t coming =
        std::min<std::int64_t>(index, state.LastIndex()) - state.LoadPos + 1;
    const BusyPointer busy(platform.window(), coming >= static_cast<std::int64_t>(kBusyWorkBytes));
    bringInThrough(state, index);
}

}  // namespace veldran
