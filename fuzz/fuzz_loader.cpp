// SPDX-License-Identifier: GPL-3.0-or-later

// The chunked load against a script of edits, undos, redos, ticks and changes to the file on disk
// while it loads. A plain model follows along: a byte is the file's as it was on disk when the
// loader read it (the whole of these small files is read ahead at once, before the script
// starts), then whatever the edits made of it. Traps when the buffer, the journals' effect or the
// value total leave the model, or when the load does not end.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "NullPlatform.h"
#include "core/DataChange.h"
#include "core/UndoRedo.h"
#include "files/FileLoading.h"
#include "view/GridLayout.h"

namespace {

using namespace veldran;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string scratchDir;

void removeScratch() {
    ::unlink((scratchDir + "/a.bin").c_str());
    ::unlink((scratchDir + "/VELDRAN.INI").c_str());
    ::rmdir(scratchDir.c_str());
}

const std::string& scratch() {
    if (scratchDir.empty()) {
        scratchDir = "/tmp/veldran-fuzz-load-XXXXXX";
        if (::mkdtemp(scratchDir.data()) == nullptr) std::abort();
        std::atexit(removeScratch);
    }
    return scratchDir;
}

void writeWhole(const std::string& name, const void* bytes, std::size_t size) {
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(bytes, 1, size, out) != size) std::abort();
    std::fclose(out);
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    [[nodiscard]] bool empty() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    std::uint32_t word() { return byte() | static_cast<std::uint32_t>(byte()) << 8; }
};

struct Model {
    std::vector<std::uint8_t> disk;    // the file as it is on disk now
    std::vector<std::uint8_t> read;    // the file as the loader read it ahead
    std::vector<std::uint8_t> buffer;  // what the buffer must hold where the loader has read
    std::vector<JournalEntry> undo, redo;
    std::int64_t delta = 0;
    std::int64_t readUpTo = 0;  // the loader has read the bytes before this

    // The loader has moved on to `loadPos`: the bytes it passed came from the disk as it is.
    void caughtUp(std::int64_t loadPos) {
        const std::int64_t end = std::min(loadPos, static_cast<std::int64_t>(buffer.size()));
        for (; readUpTo < end; ++readUpTo) {
            if (static_cast<std::size_t>(readUpTo) < read.size()) buffer[readUpTo] = read[readUpTo];
        }
    }
    void change(std::int64_t a, std::uint8_t v) {
        undo.push_back({a, buffer[a]});
        delta += static_cast<std::int64_t>(v) - buffer[a];
        buffer[a] = v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{data, size};
    const std::string& dir = scratch();
    const std::string file = dir + "/a.bin";

    // A column count for the extension, sane or not.
    const std::string cols = std::to_string(static_cast<std::int32_t>(in.word() << 16 | in.word()));
    const std::string ini = "[Expressions]\nbin=" + cols + "\n";
    writeWhole(dir + "/VELDRAN.INI", ini.data(), ini.size());

    Model model;
    const std::size_t length = in.word() + (in.byte() % 2 ? 65536 : 0);
    std::uint32_t seed = in.byte();
    model.disk.resize(length);
    for (auto& b : model.disk) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 24);
    }
    writeWhole(file, model.disk.data(), model.disk.size());

    fuzz::NullPlatform platform;
    platform.window().width = 18 + 8 * (1 + in.byte() % 64);
    platform.window().height = 20 + 16 * (in.byte() % 24);
    EditorState state;
    state.IniFile = dir + "/VELDRAN.INI";
    state.MaxUndo = 100000;  // deeper than any script: the model keeps every entry
    state.DisplayDigits = 1;
    setUpJournals(state);
    measureCells(state, platform.surface());
    measureArea(state, platform);
    state.Cols = colsForArea(state);
    state.Rows = rowsForArea(state);
    check(state.DataBuffer.recreate(static_cast<std::size_t>(state.Cols * state.Rows) + 1));

    fLoad(state, platform, file);
    if (length == 0) {
        check(platform.messageBox().shown == 1 && !state.Loading() && state.CurrentFile.empty());
        return 0;
    }
    check(state.Loading() && state.LastIndex() + std::size_t{1} == length);
    // The rest is read ahead on the loader's own thread; from then on the disk is not read.
    const std::int64_t rest = std::int64_t{state.LastIndex()} - state.LoadPos() + 1;
    for (int waits = 0; state.CurrentLoad->LoadSource->ready() < rest; ++waits) {
        check(waits < 100000);  // ten seconds
        ::usleep(100);
    }
    model.read = model.disk;
    model.buffer.assign(length, 0);
    model.caughtUp(state.LoadPos());

    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        const auto at = static_cast<std::int64_t>((in.word() | in.byte() << 16) % length);
        switch (op % 7) {
            case 0:
            case 1:
                fOpenTimer_Timer(state, platform);
                model.caughtUp(state.LoadPos());
                break;
            case 2: {
                const std::uint8_t v = in.byte();
                DataChange(state, at, v);
                model.caughtUp(state.LoadPos());
                model.change(at, v);
                break;
            }
            case 3:
                (void)undoOnce(state);
                model.caughtUp(state.LoadPos());
                if (!model.undo.empty()) {
                    const JournalEntry e = model.undo.back();
                    model.undo.pop_back();
                    model.redo.push_back({e.Address, model.buffer[e.Address]});
                    model.delta += static_cast<std::int64_t>(e.Value) - model.buffer[e.Address];
                    model.buffer[e.Address] = e.Value;
                }
                break;
            case 4:
                (void)redoOnce(state);
                model.caughtUp(state.LoadPos());
                if (!model.redo.empty()) {
                    const JournalEntry e = model.redo.back();
                    model.redo.pop_back();
                    model.change(e.Address, e.Value);
                }
                break;
            case 5: {  // a byte of the file changes on disk
                const std::uint8_t v = in.byte();
                if (static_cast<std::size_t>(at) < model.disk.size()) {
                    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
                    if (fd < 0 || ::pwrite(fd, &v, 1, at) != 1) std::abort();
                    ::close(fd);
                    model.disk[at] = v;
                }
                break;
            }
            case 6:  // the file shrinks on disk, after the loader read it
                if (static_cast<std::size_t>(at) < model.disk.size()) {
                    if (::truncate(file.c_str(), at) != 0) std::abort();
                    model.disk.resize(at);
                }
                break;
        }
    }
    // Everything has been read ahead: each tick copies, and the load ends in as many ticks as a
    // load that read as it went.
    for (std::size_t ticks = 0; state.Loading() && ticks < length / 10000 + 3; ++ticks) {
        fOpenTimer_Timer(state, platform);
        model.caughtUp(state.LoadPos());
    }
    check(!state.Loading() && !state.CurrentLoad && !platform.loadTimer().isEnabled());
    check(platform.messageBox().shown == 0 && state.CurrentFile == file);
    for (std::size_t i = 0; i < length; ++i) check(state.DataBuffer[i] == model.buffer[i]);
    check(state.ValueDelta == model.delta);
    check(state.UndoStack.Top() + 1 == static_cast<std::int32_t>(model.undo.size()));
    check(state.RedoStack.Top() + 1 == static_cast<std::int32_t>(model.redo.size()));
    return 0;
}
