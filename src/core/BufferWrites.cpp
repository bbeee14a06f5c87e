// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/BufferWrites.h"

#include <memory>

namespace veldran {

bool resizeBuffer(EditorState& state, std::size_t size) {
    if (state.Record == nullptr) return state.DataBuffer.resize(size);
    const RecordWriter::Held held = state.Record->hold();
    if (!state.DataBuffer.resize(size)) return false;
    state.Record->moved(held, state.DataBuffer.data(),
                        static_cast<std::int64_t>(state.DataBuffer.size()));
    return true;
}

void forgetDocumentBase(EditorState& state) {
    state.DocumentBase.reset();
    state.DocumentDigest.reset();
    if (state.Record == nullptr) return;
    const RecordWriter::Held held = state.Record->hold();
    state.Record->startDocument(held, std::nullopt, state.DataBuffer.data(),
                                static_cast<std::int64_t>(state.DataBuffer.size()), false, nullptr);
}

void setDocumentDigest(EditorState& state, std::uint64_t digest) {
    state.DocumentDigest = digest;
    if (state.Record != nullptr) state.Record->setDigest(digest);
}

void replaceBuffer(EditorState& state, ByteBuffer&& fresh, std::optional<RecordBase> base,
                   bool keepPrevious) {
    state.DocumentBase = base;
    state.DocumentDigest.reset();
    if (state.Record == nullptr) {
        state.DataBuffer = std::move(fresh);
        return;
    }
    // The writer may still have to read the document before: its block stays alive until then.
    auto previous = std::make_shared<ByteBuffer>(std::move(state.DataBuffer));
    const RecordWriter::Held held = state.Record->hold();
    state.DataBuffer = std::move(fresh);
    state.Record->startDocument(held, std::move(base), state.DataBuffer.data(),
                                static_cast<std::int64_t>(state.DataBuffer.size()), keepPrevious,
                                std::move(previous));
}

void rebaseDocument(EditorState& state, RecordBase base, std::uint64_t digest) {
    state.DocumentBase = base;
    state.DocumentDigest = digest;
    if (state.Record == nullptr) return;
    {
        const RecordWriter::Held held = state.Record->hold();
        state.Record->startDocument(held, std::move(base), state.DataBuffer.data(),
                                    static_cast<std::int64_t>(state.DataBuffer.size()), false,
                                    nullptr);
    }
    state.Record->setDigest(digest);
}

}  // namespace veldran
