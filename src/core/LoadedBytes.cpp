// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/LoadedBytes.h"

#include <algorithm>
#include <cstring>

namespace veldran {

bool copyNextChunk(EditorState& state) {
    if (!state.CurrentLoad) return false;
    Load& load = *state.CurrentLoad;
    if (load.LoadFailed) return false;
    const std::int64_t remaining = state.LastIndex() - load.LoadPos + 1;
    const std::int64_t count = std::min<std::int64_t>(kLoadChunkSize, remaining);
    if (count > 0) {
        state.ReadChunk.resize(kLoadChunkSize);
        if (!load.LoadSource || load.LoadSource->read(state.ReadChunk.data(), count) != count) {
            load.LoadFailed = true;
            return false;
        }
        std::memcpy(state.DataBuffer.data() + load.LoadPos, state.ReadChunk.data(),
                    static_cast<std::size_t>(count));
    }
    load.LoadPos += kLoadChunkSize;
    return true;
}

void bringInThrough(EditorState& state, std::int64_t index) {
    while (state.CurrentLoad && !state.CurrentLoad->LoadFailed &&
           state.CurrentLoad->LoadPos <= index && state.CurrentLoad->LoadPos <= state.LastIndex()) {
        if (!copyNextChunk(state)) return;
    }
}

}  // namespace veldran
