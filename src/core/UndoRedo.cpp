// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/UndoRedo.h"

#include "core/BufferWrites.h"
#include "core/DataChange.h"
#include "core/LoadedBytes.h"

namespace veldran {
namespace {

// Drops entries past the end of the buffer from the top of a journal.
void dropEntriesPastEnd(ChangeStack& journal, std::int64_t lastIndex) {
    while (!journal.isEmpty() && journal.newest().Address > lastIndex) (void)journal.pop();
}

}  // namespace

void setUpJournals(EditorState& state) {
    const std::int32_t capacity = state.MaxUndo < 0 ? kDefaultMaxUndo : state.MaxUndo;
    state.UndoStack.setUp(capacity);
    state.RedoStack.setUp(capacity);
}

bool undoOnce(EditorState& state) {
    dropEntriesPastEnd(state.UndoStack, state.LastIndex());
    if (state.UndoStack.isEmpty()) return false;
    const JournalEntry e = state.UndoStack.newest();
    bringInThrough(state, e.Address);
    std::uint8_t& byte = state.DataBuffer[static_cast<std::size_t>(e.Address)];
    state.RedoStack.push(e.Address, byte);  // a full redo journal drops its oldest entry
    state.ValueDelta += static_cast<std::int64_t>(e.Value) - byte;
    writeBytes(state, e.Address, 1, [&] { byte = e.Value; });
    noteWritten(state, e.Address, 1);
    (void)state.UndoStack.pop();
    return true;
}

bool redoOnce(EditorState& state) {
    dropEntriesPastEnd(state.RedoStack, state.LastIndex());
    if (state.RedoStack.isEmpty()) return false;
    const JournalEntry e = state.RedoStack.newest();
    DataChange(state, e.Address, e.Value);
    (void)state.RedoStack.pop();
    return true;
}

}  // namespace veldran
