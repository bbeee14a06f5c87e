// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Every write of the buffer's bytes and every change of its block goes through these, so that
// the record of unsaved changes sees it: under the record's lock, which its writer takes to read
// the bytes, and told to it afterwards. They also keep the pages written since the load or the
// last save (UnsavedPages), which a save in place is limited to.

#include <cstdint>
#include <optional>
#include <utility>

#include "core/EditorState.h"
#include "platform/RecordWriter.h"

namespace veldran {

// Runs `write`, which writes bytes [first, first + count) of the buffer and nothing else.
template <class Write>
void writeBytes(EditorState& state, std::int64_t first, std::int64_t count, Write&& write) {
    state.UnsavedPages.mark(first, count);
    if (state.Record == nullptr) {
        std::forward<Write>(write)();
        return;
    }
    const RecordWriter::Held held = state.Record->hold();
    state.Record->beforeWrite(held, first, count);
    std::forward<Write>(write)();
    state.Record->written(held, first, count);
}

// Resizes the buffer keeping its bytes (added bytes are zero); false, with nothing changed,
// when it cannot.
[[nodiscard]] bool resizeBuffer(EditorState& state, std::size_t size);

// Another document's block takes the buffer's place: a file being loaded (`base` says which), or
// one whose changes are not to be recorded (nothing). The document before keeps its record, or
// loses it when `keepPrevious` is false (the user gave its changes up).
void replaceBuffer(EditorState& state, ByteBuffer&& fresh, std::optional<RecordBase> base,
                   bool keepPrevious);

// The buffer no longer holds what its base said (a load failed part way): its changes from now
// on are not recorded, and those recorded since the load are dropped.
void forgetDocumentBase(EditorState& state);

// The digest of the loaded file, once the load has read all of it.
void setDocumentDigest(EditorState& state, std::uint64_t digest);

// The buffer's bytes are now those of `base` (a save wrote them there): the changes before are
// no longer unsaved, and their record goes. Their digest, which only the record needs, is taken
// by the record's writer, off the window's thread; DocumentDigest is unknown until a load.
void rebaseDocument(EditorState& state, RecordBase base);

}  // namespace veldran
