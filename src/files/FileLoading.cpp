// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FileLoading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "core/BufferWrites.h"
#include "core/LoadedBytes.h"
#include "files/FailureMessage.h"
#include "files/MemoryNeed.h"
#include "files/OldCopyNotice.h"
#include "files/Recovery.h"
#include "platform/FailureReason.h"
#include "platform/FileAccess.h"
#include "platform/FileDigest.h"
#include "platform/ProcessInfo.h"
#include "platform/ReadAhead.h"
#include "settings/SettingsFile.h"
#include "view/GridLayout.h"
#include "view/HexLayout.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

// `lastIndex` is the last index of the buffer the width is for: beside the hex pane a row also
// holds the address, as wide as the last index needs, and each byte's pair.
void fitWindowWidth(EditorState& state, Platform& platform, std::int64_t lastIndex) {
    MainWindow& window = platform.window();
    if (window.isMinimized() || window.isMaximized()) return;
    const double w = window.windowTextWidth(u" ");
    const double s = platform.slider().width();
    const double cells =
        state.HexView
            ? static_cast<double>(HexRowLayout{addressDigits(lastIndex), state.Cols}.rowCells()) *
                  state.CellWidth / w
            : state.Cols;
    window.setOuterWidthTwips(((cells + 2.0) * w + s) * window.twipsPerPixelX());
}

// A setting wider than the screen leaves the window narrower than it asked for: the grid holds
// what the window got, not the setting, or the first step would read and draw rows that fit
// nowhere.
void keepColsWithinWindow(EditorState& state, Platform& platform, std::int64_t lastIndex) {
    measureArea(state, platform);
    if (state.AreaWidth <= 0) return;  // minimised: the next layout decides
    state.Cols = std::min(state.Cols, colsForArea(state, lastIndex));
}

// Ends a load of `name` that could not go on, for `reason`, with CurrentFile and the caption
// naming what the buffer holds, so that a save writes only where the caption says. Before the
// buffer was re-created for the file it still holds the previous document and its name; after,
// it holds zeros where the file did not arrive, and no name at all, as at start-up.
void failLoad(EditorState& state, Platform& platform, bool bufferReplaced,
              const std::string& reason, const std::string& name) {
    state.CurrentLoad.reset();
    platform.loadTimer().setEnabled(false);
    if (bufferReplaced) {
        state.CurrentFile.clear();
        platform.window().setCaption(kProgramTitle);
        // Not a file's bytes, nor any other base a record could restore them on.
        forgetDocumentBase(state);
    }
    showFailure(platform, kOpenFailedMessage, reason, name);
}

}  // namespace

std::string extensionKey(const std::string& FileName) {
    const std::size_t dot = FileName.find('.');
    return dot == std::string::npos ? FileName : FileName.substr(dot + 1);
}

void fLoad(EditorState& state, Platform& platform, const std::string& FileName,
           PreviousChanges previous) {
    if (FileName.empty()) return;

    const std::string current = std::to_string(state.Cols);
    const auto cols =
        settingToInteger(ReadINI("Expressions", extensionKey(FileName), current, state.IniFile));
    if (cols && *cols >= 1) state.Cols = *cols;  // anything else keeps the current width
    const std::int32_t wanted = state.Cols;
    fitWindowWidth(state, platform, state.LastIndex());
    keepColsWithinWindow(state, platform, state.LastIndex());

    state.ValueDelta = 0;
    std::int64_t n = static_cast<std::int64_t>(state.Cols) * state.Rows;

    // CurrentFile takes the name only once the buffer is the file's: until then it names the
    // document the buffer still holds.
    std::string name = FileName;
    OpenError error = OpenError::None;
    ReadFile opened = ReadFile::open(name, error);
    while (!opened.isOpen() && error == OpenError::MalformedName && name.size() >= 2) {
        name = name.substr(1, name.size() - 2);
        opened = ReadFile::open(name, error);
    }
    if (opened.isOpen()) {
        // Read again once put back: what was open, and its identity, were the file part way.
        if (finishInterruptedSaves(state, platform, name)) opened = ReadFile::open(name, error);
        reportOldCopies(state, platform, name);
    }
    // No load runs here (the File menu and drops wait for its end), but should one, it ends
    // before the buffer it writes into is re-created.
    state.CurrentLoad.reset();
    const std::int64_t length = opened.length();
    if (!opened.isOpen() || length < 1) {
        failLoad(state, platform, false, opened.isOpen() ? reason::kEmpty : opened.failure(), name);
        return;
    }
    // Asked before anything is read or made: a file the machine cannot hold is refused at once,
    // not by the kernel killing the program half way through its load.
    if (const MemoryRoom room = memoryRoom(); !fitsInMemory(length, room)) {
        failLoad(state, platform, false, noRoomReason(length, room), name);
        return;
    }
    // Beside the hex pane the width depends on the file's length too.
    if (state.HexView && addressDigits(length - 1) != addressDigits(state.LastIndex())) {
        state.Cols = wanted;
        fitWindowWidth(state, platform, length - 1);
        keepColsWithinWindow(state, platform, length - 1);
        n = static_cast<std::int64_t>(state.Cols) * state.Rows;
    }
    n = std::min<std::int64_t>(n, length - 1);
    // Made before the buffer goes: a failure to allocate them must leave the old document.
    auto file = std::make_unique<ReadFile>(std::move(opened));
    state.ReadChunk.resize(std::max<std::size_t>(static_cast<std::size_t>(n) + 1, kLoadChunkSize));
    FileDigest digest;
    ByteBuffer fresh;
    if (!fresh.recreate(static_cast<std::size_t>(length))) {
        failLoad(state, platform, false, noMemoryReason(length), name);
        return;
    }
    // A record of changes names the file by its absolute name; where that or the file's
    // identity cannot be learnt, the changes are not recorded.
    std::optional<RecordBase> base;
    const auto identity = file->identity();
    if (const auto absolute = absoluteFileName(name); absolute && identity) {
        base = RecordBase{*absolute, *identity};
    }
    try {
        replaceBuffer(state, std::move(fresh), std::move(base), previous == PreviousChanges::Keep);
        state.CurrentFile = name;
    } catch (const std::bad_alloc&) {
        // The buffer may be the new one already: no name over it, whichever it is.
        failLoad(state, platform, true, reason::kNoMemory, name);
        return;
    }

    if (const std::int64_t got = file->read(state.ReadChunk.data(), n + 1); got != n + 1) {
        failLoad(state, platform, true, got < 0 ? reason::forError(errno) : reason::kCutShort,
                 name);
        return;
    }
    std::memcpy(state.DataBuffer.data(), state.ReadChunk.data(), static_cast<std::size_t>(n) + 1);
    digest.add(std::span(state.ReadChunk).first(static_cast<std::size_t>(n) + 1));
    state.ReadChunk.resize(kLoadChunkSize);  // within what it already holds

    // The rest is read ahead of the ticks, which then only copy.
    const std::int64_t first = n + 1;
    const std::int64_t rest = length - first;
    try {
        Load load;
        load.Destination = state.DataBuffer.pin();
        load.LoadSource = std::make_unique<ReadAhead>(
            std::move(*file), rest,
            std::span(state.DataBuffer.data() + first, static_cast<std::size_t>(rest)),
            std::move(digest));
        load.LoadPos = first;
        state.CurrentLoad.emplace(std::move(load));
    } catch (const std::bad_alloc&) {
        failLoad(state, platform, true, reason::kNoMemory, name);
        return;
    }
    platform.loadTimer().setEnabled(true);

    GraphChange(state, platform);
    Form_Resize(state, platform);
    platform.window().setCaption(state.CurrentFile);
}

namespace {

// What one tick of the loader did when it carried one chunk: its text, the chunk, and the end
// of the load after the last one. False when the load has ended.
bool loadChunk(EditorState& state, Platform& platform) {
    StatusBar& bar = platform.statusBar();
    bar.setPanelText(1, "Loading File... " + std::to_string(state.LoadPos()) + "/" +
                            std::to_string(state.LastIndex()));
    const bool last = state.LastIndex() < state.LoadPos() + (kLoadChunkSize - 1);
    if (!copyNextChunk(state)) {
        const std::string name = state.CurrentFile;
        failLoad(state, platform, true, reason::kCutShort, name);
        return false;
    }
    if (!last) return true;
    bar.setPanelText(1, "Loading File... Done");
    // Once, where the progress texts before it are not told: a screen reader would read them
    // all.
    platform.window().announce("Loading File... Done");
    if (const auto digest = state.CurrentLoad->LoadSource ? state.CurrentLoad->LoadSource->digest()
                                                          : std::nullopt) {
        setDocumentDigest(state, *digest);
    }
    state.CurrentLoad.reset();
    platform.loadTimer().setEnabled(false);
    offerRecovery(state, platform);
    return false;
}

// True when the next chunk can be copied without waiting for the disk.
bool nextChunkReady(const EditorState& state) {
    const Load& load = *state.CurrentLoad;
    if (load.LoadFailed || !load.LoadSource) return true;  // the chunk ends the load at once
    const std::int64_t remaining = state.LastIndex() - load.LoadPos + 1;
    return load.LoadSource->ready() >= std::clamp<std::int64_t>(remaining, 0, kLoadChunkSize);
}

}  // namespace

void loadChunksFor(EditorState& state, Platform& platform, std::chrono::nanoseconds budget) {
    if (!state.Loading()) return;
    const auto start = std::chrono::steady_clock::now();
    while (nextChunkReady(state) && loadChunk(state, platform) &&
           std::chrono::steady_clock::now() - start < budget) {
    }
}

void fOpenTimer_Timer(EditorState& state, Platform& platform) {
    loadChunksFor(state, platform, kLoadTickBudget);
}

}  // namespace veldran
