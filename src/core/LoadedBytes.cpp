// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/LoadedBytes.h"

#include <algorithm>
#include <cstring>

namespace veldran {

bool copyNextChunk(EditorState& state) {
    if (state.LoadFailed) return false;
    const std::int64_t remaining = state.LastIndex() - state.LoadPos + 1;
    const std::int64_t count = std::min<std::int64_t>(kLoadChunkSize, remaining);
    if (count > 0) {
        state.ReadChunk.resize(kLoadChunkSize);
        if (!state.LoadSource || state.LoadSource->read(state.ReadChunk.data(), count) != count) {
            state.LoadFailed = true;
            return false;
        }
        std::memcpy(state.DataBuffer.data() + state.LoadPos, state.ReadChunk.data(),
                    static_cast<std::size_t>(count));
    }
    state.LoadPos += kLoadChunkSize;
    return true;
}

void bringInThrough(EditorState& state, std::int64_t index) {
    while (state.Loading && !state.LoadFailed && state.LoadPos <= index &&
           state.LoadPos <= state.LastIndex()) {
        if (!copyNextChunk(state)) return;
    }
}

}  // namespace veldran
