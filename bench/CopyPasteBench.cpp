// SPDX-License-Identifier: GPL-3.0-or-later

// Copy and paste of a large selection through the data stock and the real clipboard, on random
// bytes, Shift_JIS text and the two mixed in alternating 1 MiB pieces (one benchmark each):
// - 100 MiB: each command against `dd bs=1M` reading a file of the same bytes from the page
//   cache, and against a plain memcpy of them, alternately in the same run ("x_dd", median,
//   lowest and highest of the iterations), and the memory each command adds to the peak. The
//   stock copy runs twice: into an empty stock, whose block is fresh ("copy_stock"), and again
//   over the same selection, into the block the stock holds ("recopy_stock"). Every paste must
//   leave the bytes that the selection's text turns back into, checked against the converter
//   one character at a time.
// - 1 GiB: a copy and a paste of the whole buffer in a fresh child process, each timed, and its
//   peak resident size beyond the buffer, as a multiple of the selection.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "BenchData.h"
#include "ChildBenchmark.h"
#include "ProcessMemory.h"
#include "TimedCommand.h"
#include "core/DataChange.h"
#include "core/Markers.h"
#include "core/UndoRedo.h"
#include "input/DataStock.h"
#include "platform/CodePage932.h"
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

EditorState dataState(std::int64_t size, bench::DataKind kind) {
    EditorState s;
    if (!s.DataBuffer.recreate(static_cast<std::size_t>(size))) std::abort();
    bench::fillData(std::span(s.DataBuffer.data(), s.DataBuffer.size()), kind);
    s.Cols = 16;
    s.MaxUndo = kDefaultMaxUndo;
    setUpJournals(s);
    return s;
}

std::uint64_t sumOf(const EditorState& s) {
    return std::accumulate(s.DataBuffer.data(), s.DataBuffer.data() + s.DataBuffer.size(),
                           std::uint64_t{0});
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

// What a paste of the selection's text leaves in a buffer of the selection's size: the text's
// bytes, one character at a time, cut at the end.
std::vector<std::uint8_t> pastedBytes(std::span<const std::uint8_t> bytes) {
    const CodePage932& cp = CodePage932::instance();
    std::vector<std::uint8_t> back = cp.encode(cp.decode(bytes));
    back.resize(bytes.size());
    return back;
}

void BM_CopyPaste100MiB(benchmark::State& bench, bench::DataKind kind) {
    constexpr std::int64_t kBytes = 100 * kMiB;
    QtPlatform platform;
    EditorState s = dataState(kBytes, kind);
    const std::string file = writeBytes(s);
    const std::vector<std::uint8_t> original(s.DataBuffer.data(), s.DataBuffer.data() + kBytes);
    const std::vector<std::uint8_t> pasted = pastedBytes(original);
    const auto restore = [&] {
        std::memcpy(s.DataBuffer.data(), original.data(), original.size());
        s.ValueDelta = 0;
    };
    const auto pastedWell = [&] {
        return std::memcmp(s.DataBuffer.data(), pasted.data(), pasted.size()) == 0;
    };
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
        ok = ok && pastedWell();
        restore();
        BulkBytes().swap(s.DataStock);
        selectAll(s);
        timed(copyClip, [&] { copyToClipboard(s, platform); });
        timed(pasteClip, [&] { pasteFromClipboard(s, platform); });
        ok = ok && pastedWell();
        restore();
        platform.clipboard().writeText(0, [](std::span<char16_t>) { return std::size_t{0}; });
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

// The name of a benchmark for one kind of data: "BM_CopyPaste100MiB/mixed".
std::string kindName(const char* benchmark, bench::DataKind kind) {
    return std::string(benchmark) + "/" + bench::dataKindName(kind);
}

[[maybe_unused]] const bool kCopyPasteRegistered = [] {
    for (const bench::DataKind kind : bench::kDataKinds) {
        benchmark::RegisterBenchmark(kindName("BM_CopyPaste100MiB", kind).c_str(),
                                     BM_CopyPaste100MiB, kind)
            ->Iterations(5)
            ->Unit(benchmark::kSecond);
    }
    return true;
}();

// Runs only in the child that BM_CopyPaste1GiB starts: a copy of the whole 1 GiB buffer and a
// paste of it at byte 0, through the store and on the data the variable names ("stock:mixed").
void BM_CopyPasteChild(benchmark::State& bench) {
    const std::string what = std::getenv(kChildVariable);
    const bool clipboard = what.rfind("clipboard:", 0) == 0;
    const std::string kindText = what.substr(what.find(':') + 1);
    bench::DataKind kind = bench::DataKind::Mixed;
    for (const bench::DataKind k : bench::kDataKinds) {
        if (kindText == bench::dataKindName(k)) kind = k;
    }
    constexpr std::int64_t kBytes = 1024 * kMiB;
    for (auto _ : bench) {
        QtPlatform platform;
        EditorState s = dataState(kBytes, kind);
        // What the paste must leave in the first 8 MiB (a round trip is cut only at its end),
        // and the byte sum before it, for the value total.
        constexpr std::size_t kChecked = 8 << 20;
        const std::vector<std::uint8_t> head =
            pastedBytes(std::span(s.DataBuffer.data(), kChecked));
        const std::uint64_t sumBefore = sumOf(s);
        selectAll(s);
        const long before = bench::peakResidentKiB();
        auto start = Clock::now();
        if (clipboard) {
            copyToClipboard(s, platform);
        } else {
            copyToStock(s, platform);
        }
        const double copySeconds = secondsSince(start);
        start = Clock::now();
        if (clipboard) {
            pasteFromClipboard(s, platform);
        } else {
            pasteFromStock(s, platform);
        }
        const double pasteSeconds = secondsSince(start);
        const std::int64_t moved =
            static_cast<std::int64_t>(sumOf(s)) - static_cast<std::int64_t>(sumBefore);
        if (std::memcmp(s.DataBuffer.data(), head.data(), kChecked - 2) != 0 ||
            s.ValueDelta != moved || s.UndoStack.Top() != kDefaultMaxUndo) {
            bench.SkipWithError("the paste did not leave the text's bytes");
            return;
        }
        std::printf("%s%f %f %ld %ld\n", kChildMarker, copySeconds, pasteSeconds, before,
                    bench::peakResidentKiB());
        std::fflush(stdout);
    }
}

[[maybe_unused]] const bool kChildRegistered = [] {
    if (std::getenv(kChildVariable) != nullptr)
        benchmark::RegisterBenchmark("BM_CopyPasteChild", BM_CopyPasteChild)->Iterations(1);
    return true;
}();

// The seconds of the copy and of the paste, the peak before and the peak after, as the child
// reports them.
struct ChildFigures {
    double copySeconds = 0, pasteSeconds = 0;
    long before = 0, peak = 0;
};
bool runCopyPasteChild(const std::string& what, ChildFigures& f, std::string& error) {
    const auto output = bench::runChildBenchmark("BM_CopyPasteChild", kChildVariable, what,
                                                 std::chrono::seconds(180), error);
    const std::size_t at = output ? output->find(kChildMarker) : std::string::npos;
    if (at == std::string::npos) {
        if (output) error = "the child reported nothing";
        return false;
    }
    return std::sscanf(output->c_str() + at + std::strlen(kChildMarker), "%lf %lf %ld %ld",
                       &f.copySeconds, &f.pasteSeconds, &f.before, &f.peak) == 4;
}

void BM_CopyPaste1GiB(benchmark::State& bench, bench::DataKind kind) {
    constexpr double kSelectionKiB = 1024.0 * 1024.0;
    const char* const stores[] = {"stock", "clipboard"};
    std::vector<double> copy[2], paste[2], beyond[2];
    for (auto _ : bench) {
        for (int i = 0; i < 2; ++i) {
            ChildFigures f;
            std::string error;
            if (!runCopyPasteChild(std::string(stores[i]) + ":" + bench::dataKindName(kind), f,
                                   error)) {
                bench.SkipWithError(error.c_str());
                return;
            }
            copy[i].push_back(f.copySeconds);
            paste[i].push_back(f.pasteSeconds);
            // The buffer is the file: what the peak holds beyond the process with its buffer.
            beyond[i].push_back(static_cast<double>(f.peak - f.before) / kSelectionKiB);
        }
    }
    for (int i = 0; i < 2; ++i) {
        const std::string name = stores[i];
        for (const auto& [figure, values] : {std::pair{"copy", &copy[i]}, {"paste", &paste[i]}}) {
            const bench::Spread t = bench::spreadOf(*values);
            const std::string key = std::string("s_") + figure + "_" + name;
            bench.counters[key] = t.median;
            bench.counters[key + "_low"] = t.low;
            bench.counters[key + "_high"] = t.high;
        }
        bench.counters["peak_beyond_file_x_sel_" + name] = bench::spreadOf(beyond[i]).high;
    }
}

[[maybe_unused]] const bool kCopyPaste1GiBRegistered = [] {
    for (const bench::DataKind kind : bench::kDataKinds) {
        benchmark::RegisterBenchmark(kindName("BM_CopyPaste1GiB", kind).c_str(), BM_CopyPaste1GiB,
                                     kind)
            ->Iterations(3)
            ->Unit(benchmark::kSecond);
    }
    return true;
}();

}  // namespace
}  // namespace veldran
