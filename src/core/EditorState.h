// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The one state record of the main window. Plain data: the procedures of each subsystem read
// and write these fields directly; the comment beside a field says who owns it.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/BulkAllocator.h"
#include "core/ByteBuffer.h"
#include "core/BytePattern.h"
#include "core/ChangeStack.h"
#include "core/Load.h"
#include "core/Marker.h"
#include "platform/RecordFormat.h"
#include "platform/WrittenPages.h"

namespace veldran {

class RecordWriter;

// Which of the two searches find next repeats.
enum class FindKind { Text, Bytes };

struct EditorState {
    // Index of the last byte of DataBuffer, one less than its size: the buffer is the one
    // source of its length (-1 only before start-up makes the first buffer). Byte indices,
    // counts of bytes and absolute rows are 64-bit throughout: a file may exceed 2 GiB.
    [[nodiscard]] std::int64_t LastIndex() const {
        return static_cast<std::int64_t>(DataBuffer.size()) - 1;
    }

    // Loading: a chunked load is in progress.
    [[nodiscard]] bool Loading() const { return CurrentLoad.has_value(); }
    // Loading: the next buffer index the loader fills; past the end once nothing is loading.
    [[nodiscard]] std::int64_t LoadPos() const {
        return CurrentLoad ? CurrentLoad->LoadPos : static_cast<std::int64_t>(DataBuffer.size());
    }

    std::string IniFile;                 // settings: full path of the settings file
    std::int32_t MaxUndo = 0;            // undo: journal depth from the settings
    std::string FindText;                // search: last search text (UTF-8)
    BytePattern FindBytes;               // search: last byte pattern, empty until one is given
    FindKind LastFind = FindKind::Text;  // search: the kind of search given last
    std::array<Marker, 2> Markers{};     // markers: 0 the cursor, 1 the selection end
    std::string CurrentFile;             // loading: name of the current file, as passed
    ByteBuffer DataBuffer;               // the document, indices 0 to LastIndex()
    // Loading: the load in progress, if any. After DataBuffer, which it writes into: it ends
    // before the buffer goes.
    std::optional<Load> CurrentLoad;
    BulkBytes DataStock;                  // data stock: the bytes the copied text turns back into
    std::vector<std::uint8_t> ReadChunk;  // loading: the read buffer
    std::int16_t DisplayDigits = 0;       // status: bytes combined by the pointer readout, 1 to 4
    bool ReadoutAtCursor = false;  // status: panels 9, 11, 12 read the cursor, not the pointer
    std::vector<std::u16string> RowText;  // rendering: text of each visible row, 0 to Rows
    // Running total of (new byte - old byte) since the load. 64-bit: a 2 GiB buffer can move
    // it by far more than a 32-bit total holds.
    std::int64_t ValueDelta = 0;
    // Edit primitive: the bytes user edits (changes, undo, redo) wrote since the window's
    // event table last cleared them, [WrittenFirst, WrittenFirst + WrittenCount); WrittenCount
    // 0 when none. A span that covers every byte written, however scattered.
    std::int64_t WrittenFirst = 0;
    std::int64_t WrittenCount = 0;
    ChangeStack UndoStack;        // undo journal
    ChangeStack RedoStack;        // redo journal
    std::int32_t PointerCol = 0;  // status: cell and byte index under the mouse pointer
    std::int32_t PointerRow = 0;  // visible row, 0 the top line of the area
    std::int64_t PointerAddress = 0;
    std::int32_t AreaWidth = 0;  // layout: drawing area in pixels
    std::int32_t AreaHeight = 0;
    std::int32_t Cols = 0;       // layout: bytes per row
    std::int32_t Rows = 0;       // layout: whole rows that fit
    std::int64_t TopRow = 0;     // layout: first row shown, absolute
    std::int32_t CellWidth = 0;  // layout: pixel size of one character cell
    std::int32_t CellHeight = 0;

    // Rendering: the cell column where each character of RowText(r) starts, one entry per
    // UTF-16 unit. A double-byte character starts at its lead byte's cell and covers two.
    std::vector<std::vector<std::int32_t>> RowCells;

    // Files: the copies of old bytes that the user has been told of in this run, by full name.
    std::set<std::string> ReportedOldCopies;

    // Files: what the buffer's bytes were when the load or the last save left them: the file by
    // its absolute name and as it then stood, or, for the buffer of the start, no name and its
    // size; nothing while the buffer holds a file that failed to load.
    std::optional<RecordBase> DocumentBase;
    // Files: of the base file's bytes, once a load has read them all; unknown after a save,
    // whose digest only the record needs and its writer takes.
    std::optional<std::uint64_t> DocumentDigest;
    // Files: the pages written since the buffer held DocumentBase's bytes (from the start of
    // its load, or its last save), kept by core/BufferWrites.h; unknown once the buffer no
    // longer holds them (a load that failed part way) or has no base.
    WrittenPages UnsavedPages;
    // Files: the record of unsaved changes, kept by the main window; null where none is kept.
    // Every write of the buffer goes through core/BufferWrites.h, which tells it.
    RecordWriter* Record = nullptr;
    bool RecordTroubleShown = false;  // files: the user was told that changes are not kept
    // View: the hex pane left of the grid and the data inspector, from the Settings menu.
    bool HexView = false;
    bool InspectorShown = false;
    std::vector<std::u16string> HexRowText;  // rendering: the hex pane's rows, 0 to Rows
    // Input: hex digits typed on the hex pane. While HexNibbleAt is the cursor's byte the caret
    // stands on that byte's low nibble, and HexPending holds the high nibble typed there and not
    // yet written (-1 when the caret came back to the low nibble by Backspace).
    std::int64_t HexNibbleAt = -1;
    std::int32_t HexPending = -1;
};

}  // namespace veldran
