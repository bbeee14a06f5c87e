// SPDX-License-Identifier: GPL-3.0-or-later

// Copy and paste of a large selection through the data stock and the real clipboard.
// - 100 MiB: each command against `dd bs=1M` reading a file of the same bytes from the page
//   cache, and against a plain memcpy of them, alternately in the same run ("x_dd", median,
//   lowest and highest of the iterations), and the memory each command adds to the peak. The
//   stock copy runs twice: into an empty stock, whose block is fresh ("copy_stock"), and again
//   over the same selection, into the block the stock holds ("recopy_stock").
// - 1 GiB: a copy and a paste of the whole buffer in a fresh child process, their time, and its
//   peak resident size beyond the buffer, as a multiple of the selection.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildBenchmark.h"
#include "ProcessMemory.h"
#include "TimedCommand.h"
#include "core/DataChange.h"
#include "core/Markers.h"
#include "core/UndoRedo.h"
#include "input/DataStock.h"
#include "qt/QtPlatform.h"

namespace veldran {
namespace {

constexpr std::int64_t kMiB = std::int64_t{1} << 20;
constexpr const char* kChildVariable = "VELDRAN_COPY_PASTE_STORE";
constexpr const char* kChildMarker = "veldran-copy-paste=";

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a command adds to the peak resident size, in MiB.
template <class Command>
double peakAddedMiB(Command&& command) {
    bench::resetPeak();
    const long before = bench::statusKiB("VmRSS:");
    command();
    return static_cast<double>(bench::peakResidentKiB() - before) / 1024.0;
}

// A buffer of printable text, so that the text of the selection is two bytes a byte.
EditorState textState(std::int64_t size) {
    EditorState s;
    if (!s.DataBuffer.recreate(static_cast<std::size_t>(size))) std::abort();
    for (std::int64_t i = 0; i < size; ++i)
        s.DataBuffer[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>('!' + i % 90);
    s.Cols = 16;
    s.MaxUndo = kDefaultMaxUndo;
    setUpJournals(s);
    return s;
}

void selectAll(EditorState& s) {
    placeMatch(s, 0, std::int64_t{s.LastIndex()} + 1);
}

// The buffer's bytes in a file, for dd to read.
std::string writeBytes(const EditorState& s) {
    const std::string name =
        (std::filesystem::temp_directory_path() / "veldran-copypaste.bin").string();
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.DataBuffer.data()),
              static_cast<std::streamsize>(s.DataBuffer.size()));
    return out.good() ? name : std::string();
}

void BM_CopyPaste100MiB(benchmark::State& bench) {
    constexpr std::int64_t kBytes = 100 * kMiB;
    QtPlatform platform;
    EditorState s = textState(kBytes);
    const std::string file = writeBytes(s);
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(kBytes));
    (void)bench::timedCommand({"dd", "if=" + file, "of=/dev/null", "bs=1M"});  // into the cache

    struct Figure {
        const char* name;
        std::vector<double> seconds, xDd;
        double addedMiB = 0;
    };
    Figure copyStock{"copy_stock", {}, {}}, recopyStock{"recopy_stock", {}, {}},
        pasteStock{"paste_stock", {}, {}}, copyClip{"copy_clipboard", {}, {}},
        pasteClip{"paste_clipboard", {}, {}};
    std::vector<double> dd, memcpyRatio;
    bool ok = !file.empty();
    for (auto _ : bench) {
        const double ddSeconds = bench::timedCommand({"dd", "if=" + file, "of=/dev/null", "bs=1M"});
        ok = ok && ddSeconds > 0;
        dd.push_back(ddSeconds);
        auto start = Clock::now();
        std::memcpy(plain.data(), s.DataBuffer.data(), plain.size());
        benchmark::DoNotOptimize(plain.data());
        memcpyRatio.push_back(secondsSince(start) / ddSeconds);

        const auto timed = [&](Figure& f, auto&& command) {
            const auto begin = Clock::now();
            f.addedMiB = peakAddedMiB(command);
            f.seconds.push_back(secondsSince(begin));
            f.xDd.push_back(f.seconds.back() / ddSeconds);
        };
        // A copy into an empty stock takes a fresh block; a copy of as many bytes again
        // refills the stock's own.
        BulkBytes().swap(s.DataStock);
        selectAll(s);
        timed(copyStock, [&] { copyToStock(s, platform); });
        selectAll(s);
        timed(recopyStock, [&] { copyToStock(s, platform); });
        timed(pasteStock, [&] { pasteFromStock(s, platform); });
        BulkBytes().swap(s.DataStock);
        selectAll(s);
        timed(copyClip, [&] { copyToClipboard(s, platform); });
        timed(pasteClip, [&] { pasteFromClipboard(s, platform); });
        platform.clipboard().writeText(0, [](std::span<char16_t>) { return std::size_t{0}; });
        ok = ok && s.ValueDelta == 0 && s.DataBuffer[kBytes - 1] == '!' + (kBytes - 1) % 90;
    }
    std::filesystem::remove(file);
    if (!ok) {
        bench.SkipWithError("dd failed, or the paste did not give the bytes back");
        return;
    }
    bench.counters["s_dd"] = bench::spreadOf(dd).median;
    bench.counters["memcpy_x_dd"] = bench::spreadOf(memcpyRatio).median;
    for (const Figure* f : {&copyStock, &recopyStock, &pasteStock, &copyClip, &pasteClip}) {
        const std::string name = f->name;
        const bench::Spread x = bench::spreadOf(f->xDd);
        bench.counters["s_" + name] = bench::spreadOf(f->seconds).median;
        bench.counters[name + "_x_dd"] = x.median;
        bench.counters[name + "_x_dd_low"] = x.low;
        bench.counters[name + "_x_dd_high"] = x.high;
        // Twice the selection is the text itself, UTF-16.
        bench.counters[name + "_added_x_sel"] = f->addedMiB * 1048576.0 / kBytes;
    }
}
BENCHMARK(BM_CopyPaste100MiB)->Iterations(5)->Unit(benchmark::kSecond);

// Runs only in the child that BM_CopyPaste1GiB starts: a copy of the whole 1 GiB buffer and a
// paste of it at byte 0, through the store named by the variable.
void BM_CopyPasteChild(benchmark::State& bench) {
    const bool clipboard = std::string(std::getenv(kChildVariable)) == "clipboard";
    constexpr std::int64_t kBytes = 1024 * kMiB;
    for (auto _ : bench) {
        QtPlatform platform;
        EditorState s = textState(kBytes);
        selectAll(s);
        const long before = bench::peakResidentKiB();
        const auto start = Clock::now();
        if (clipboard) {
            copyToClipboard(s, platform);
            pasteFromClipboard(s, platform);
        } else {
            copyToStock(s, platform);
            pasteFromStock(s, platform);
        }
        const double seconds = secondsSince(start);
        if (s.ValueDelta != 0 || s.UndoStack.Top() != kDefaultMaxUndo) {
            bench.SkipWithError("the paste did not give the bytes back");
            return;
        }
        std::printf("%s%f %ld %ld\n", kChildMarker, seconds, before, bench::peakResidentKiB());
        std::fflush(stdout);
    }
}

[[maybe_unused]] const bool kChildRegistered = [] {
    if (std::getenv(kChildVariable) != nullptr)
        benchmark::RegisterBenchmark("BM_CopyPasteChild", BM_CopyPasteChild)->Iterations(1);
    return true;
}();

// The seconds, the peak before and the peak after, as the child reports them.
bool runCopyPasteChild(const char* store, double& seconds, long& before, long& peak,
                       std::string& error) {
    const auto output = bench::runChildBenchmark("BM_CopyPasteChild", kChildVariable, store,
                                                 std::chrono::seconds(120), error);
    const std::size_t at = output ? output->find(kChildMarker) : std::string::npos;
    if (at == std::string::npos) {
        if (output) error = "the child reported nothing";
        return false;
    }
    return std::sscanf(output->c_str() + at + std::strlen(kChildMarker), "%lf %ld %ld", &seconds,
                       &before, &peak) == 3;
}

void BM_CopyPaste1GiB(benchmark::State& bench) {
    constexpr double kSelectionKiB = 1024.0 * 1024.0;
    const char* const stores[] = {"stock", "clipboard"};
    std::vector<double> seconds[2], beyond[2];
    for (auto _ : bench) {
        for (int i = 0; i < 2; ++i) {
            double s = 0;
            long before = 0, peak = 0;
            std::string error;
            if (!runCopyPasteChild(stores[i], s, before, peak, error)) {
                bench.SkipWithError(error.c_str());
                return;
            }
            seconds[i].push_back(s);
            // The buffer is the file: what the peak holds beyond the process with its buffer.
            beyond[i].push_back(static_cast<double>(peak - before) / kSelectionKiB);
        }
    }
    for (int i = 0; i < 2; ++i) {
        const std::string name = stores[i];
        const bench::Spread t = bench::spreadOf(seconds[i]);
        bench.counters["s_" + name] = t.median;
        bench.counters["s_" + name + "_low"] = t.low;
        bench.counters["s_" + name + "_high"] = t.high;
        bench.counters["peak_beyond_file_x_sel_" + name] = bench::spreadOf(beyond[i]).high;
    }
}
BENCHMARK(BM_CopyPaste1GiB)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace veldran
