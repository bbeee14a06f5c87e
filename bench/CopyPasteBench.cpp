// SPDX-License-Identifier: GPL-3.0-or-later

// Copy and paste of a 100 MB selection through the data stock and the real clipboard, against a
// plain loop of DataChange over the same bytes in the same run; and the memory each command
// costs beyond the buffer, as the peak resident size it adds.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "ProcessMemory.h"
#include "core/DataChange.h"
#include "core/Markers.h"
#include "core/UndoRedo.h"
#include "input/DataStock.h"
#include "platform/qt/QtPlatform.h"

namespace veldran {
namespace {

constexpr std::int32_t kBytes = 100'000'000;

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
EditorState textState() {
    EditorState s;
    (void)s.DataBuffer.recreate(kBytes);
    for (std::int32_t i = 0; i < kBytes; ++i)
        s.DataBuffer[i] = static_cast<std::uint8_t>('!' + i % 90);
    s.LastIndex = kBytes - 1;
    s.Cols = 16;
    s.MaxUndo = kDefaultMaxUndo;
    setUpJournals(s);
    return s;
}

void selectAll(EditorState& s) {
    placeMatch(s, 0, kBytes);
}

void BM_CopyPaste100MB(benchmark::State& bench) {
    QtPlatform platform;
    EditorState s = textState();
    double loop = 0, copyStock = 0, pasteStock = 0, copyClip = 0, pasteClip = 0;
    double copyStockMiB = 0, pasteStockMiB = 0, copyClipMiB = 0, pasteClipMiB = 0;
    for (auto _ : bench) {
        auto start = Clock::now();
        for (std::int32_t i = 0; i < kBytes; ++i) {
            DataChange(s, i, static_cast<std::uint8_t>('!' + (i + 1) % 90));
        }
        loop += secondsSince(start);

        selectAll(s);
        s.DataStock = {};
        start = Clock::now();
        copyStockMiB = peakAddedMiB([&] { copyToStock(s); });
        copyStock += secondsSince(start);
        start = Clock::now();
        pasteStockMiB = peakAddedMiB([&] { pasteFromStock(s); });
        pasteStock += secondsSince(start);
        s.DataStock = {};

        selectAll(s);
        start = Clock::now();
        copyClipMiB = peakAddedMiB([&] { copyToClipboard(s, platform); });
        copyClip += secondsSince(start);
        start = Clock::now();
        pasteClipMiB = peakAddedMiB([&] { pasteFromClipboard(s, platform); });
        pasteClip += secondsSince(start);
        platform.clipboard().writeText(0, [](std::span<char16_t>) { return std::size_t{0}; });
    }
    benchmark::DoNotOptimize(s.ValueDelta);
    const double n = static_cast<double>(bench.iterations());
    bench.counters["s_DataChange_loop"] = loop / n;
    bench.counters["s_copy_stock"] = copyStock / n;
    bench.counters["s_paste_stock"] = pasteStock / n;
    bench.counters["s_copy_clipboard"] = copyClip / n;
    bench.counters["s_paste_clipboard"] = pasteClip / n;
    bench.counters["ratio_copy_stock"] = copyStock / loop;
    bench.counters["ratio_paste_stock"] = pasteStock / loop;
    bench.counters["ratio_copy_clipboard"] = copyClip / loop;
    bench.counters["ratio_paste_clipboard"] = pasteClip / loop;
    // Twice the selection is the text itself, UTF-16.
    bench.counters["x_sel_copy_stock"] = copyStockMiB * 1048576.0 / kBytes;
    bench.counters["x_sel_paste_stock"] = pasteStockMiB * 1048576.0 / kBytes;
    bench.counters["x_sel_copy_clipboard"] = copyClipMiB * 1048576.0 / kBytes;
    bench.counters["x_sel_paste_clipboard"] = pasteClipMiB * 1048576.0 / kBytes;
}
BENCHMARK(BM_CopyPaste100MB)->Iterations(3)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace veldran
