// SPDX-License-Identifier: GPL-3.0-or-later

// Building the row texts of a 200 x 70 grid: what every redraw does before it paints.

#include <benchmark/benchmark.h>

#include <random>

#include "view/RowRendering.h"

namespace veldran {
namespace {

constexpr std::int32_t kCols = 200;
constexpr std::int32_t kRows = 70;

EditorState gridState(bool doubleByte) {
    EditorState s;
    const std::size_t size = static_cast<std::size_t>(kCols) * (kRows + 2);
    (void)s.DataBuffer.recreate(size);
    std::mt19937 rng(42);
    for (std::size_t i = 0; i < size; ++i) {
        if (doubleByte) {
            // Kanji of the first level: lead 0x88 to 0x9F, trail 0x40 to 0xFC without 0x7F.
            s.DataBuffer[i] = static_cast<std::uint8_t>(0x89 + rng() % 0x16);
            std::uint8_t trail = static_cast<std::uint8_t>(0x40 + rng() % 0xBC);
            if (trail == 0x7F) trail = 0x80;
            if (++i < size) s.DataBuffer[i] = trail;
        } else {
            s.DataBuffer[i] = static_cast<std::uint8_t>(rng());
        }
    }
    s.Cols = kCols;
    s.Rows = kRows;
    s.CellWidth = 7;
    s.CellHeight = 20;
    return s;
}

void BM_BuildRows(benchmark::State& bench) {
    EditorState s = gridState(bench.range(0) != 0);
    for (auto _ : bench) {
        buildRowText(s);
        benchmark::DoNotOptimize(s.RowText.data());
    }
    const double cells = static_cast<double>(kCols + 1) * (kRows + 1);
    bench.counters["ns_per_cell"] =
        benchmark::Counter(cells * static_cast<double>(bench.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    bench.SetLabel(bench.range(0) != 0 ? "double-byte" : "random bytes");
}
BENCHMARK(BM_BuildRows)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace veldran
