// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/BufferWrites.h"

#include <algorithm>
#include <memory>

namespace veldran {

bool resizeBuffer(EditorState& state, std::size_t size) {
    // Cut or grown, the pages between the two lengths hold other bytes than the file's there
    // (zeros, once grown back); marked even where the resize then fails, which costs nothing.
    const auto before = static_cast<std::int64_t>(state.DataBuffer.size());
    const auto after = static_cast<std::int64_t>(size);
    state.UnsavedPages.mark(std::min(before, after),
                            std::max(before, after) - std::min(before, after));
    if (state.Record == nullptr) return state.DataBuffer.resize(size);
    const RecordWriter::Held held = state.Record->hold();
    // A cut end leaves the block: a digest still being taken needs its bytes first.
    if (after < before) state.Record->beforeWrite(held, after, before - after);
    if (!state.DataBuffer.resize(size)) return false;
    state.Record->moved(held, state.DataBuffer.data(),
                        static_cast<std::int64_t>(state.DataBuffer.size()));
    return true;
}

void forgetDocumentBase(EditorState& state) {
    state.DocumentBase.reset();
    state.DocumentDigest.reset();
    state.UnsavedPages.forget();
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
    // The load that follows copies the file's bytes in without marking them.
    if (base) {
        state.UnsavedPages.clear();
    } else {
        state.UnsavedPages.forget();
    }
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

void rebaseDocument(EditorState& state, RecordBase base) {
    state.DocumentBase = base;
    state.DocumentDigest.reset();
    state.UnsavedPages.clear();
    if (state.Record == nullptr) return;
    const RecordWriter::Held held = state.Record->hold();
    state.Record->startDocument(held, std::move(base), state.DataBuffer.data(),
                                static_cast<std::int64_t>(state.DataBuffer.size()), false, nullptr);
    state.Record->takeDigest(held);
}

}  // namespace veldran
