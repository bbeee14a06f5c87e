// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FileLoading.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <span>

#include "core/LoadedBytes.h"
#include "files/FailureMessage.h"
#include "files/MemoryNeed.h"
#include "files/OldCopyNotice.h"
#include "platform/FailureReason.h"
#include "platform/FileAccess.h"
#include "platform/ProcessInfo.h"
#include "platform/ReadAhead.h"
#include "settings/SettingsFile.h"
#include "view/GridLayout.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

void fitWindowWidth(EditorState& state, Platform& platform) {
    MainWindow& window = platform.window();
    if (window.isMinimized() || window.isMaximized()) return;
    const double w = window.windowTextWidth(u" ");
    const double s = platform.slider().width();
    window.setOuterWidthTwips(((state.Cols + 2.0) * w + s) * window.twipsPerPixelX());
}

// A setting wider than the screen leaves the window narrower than it asked for: the grid holds
// what the window got, not the setting, or the first step would read and draw rows that fit
// nowhere.
void keepColsWithinWindow(EditorState& state, Platform& platform) {
    measureArea(state, platform);
    if (state.AreaWidth <= 0) return;  // minimised: the next layout decides
    state.Cols = std::min(state.Cols, colsForArea(state));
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
    }
    showFailure(platform, kOpenFailedMessage, reason, name);
}

}  // namespace

std::string extensionKey(const std::string& FileName) {
    const std::size_t dot = FileName.find('.');
    return dot == std::string::npos ? FileName : FileName.substr(dot + 1);
}

void fLoad(EditorState& state, Platform& platform, const std::string& FileName) {
    if (FileName.empty()) return;

    const std::string current = std::to_string(state.Cols);
    const auto cols =
        settingToInteger(ReadINI("Expressions", extensionKey(FileName), current, state.IniFile));
    if (cols && *cols >= 1) state.Cols = *cols;  // anything else keeps the current width
    fitWindowWidth(state, platform);
    keepColsWithinWindow(state, platform);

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
    if (opened.isOpen()) reportOldCopies(state, platform, name);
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
    n = std::min<std::int64_t>(n, length - 1);
    // Made before the buffer goes: a failure to allocate them must leave the old document.
    auto file = std::make_unique<ReadFile>(std::move(opened));
    state.ReadChunk.resize(std::max<std::size_t>(static_cast<std::size_t>(n) + 1, kLoadChunkSize));
    if (!state.DataBuffer.recreate(static_cast<std::size_t>(length))) {
        failLoad(state, platform, false, noMemoryReason(length), name);
        return;
    }
    state.CurrentFile = name;

    if (const std::int64_t got = file->read(state.ReadChunk.data(), n + 1); got != n + 1) {
        failLoad(state, platform, true, got < 0 ? reason::forError(errno) : reason::kCutShort,
                 name);
        return;
    }
    std::memcpy(state.DataBuffer.data(), state.ReadChunk.data(), static_cast<std::size_t>(n) + 1);
    state.ReadChunk.resize(kLoadChunkSize);  // within what it already holds

    // The rest is read ahead of the ticks, which then only copy.
    const std::int64_t first = n + 1;
    const std::int64_t rest = length - first;
    try {
        Load load;
        load.Destination = state.DataBuffer.pin();
        load.LoadSource = std::make_unique<ReadAhead>(
            std::move(*file), rest,
            std::span(state.DataBuffer.data() + first, static_cast<std::size_t>(rest)));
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
    state.CurrentLoad.reset();
    platform.loadTimer().setEnabled(false);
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
