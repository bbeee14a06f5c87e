// SPDX-License-Identifier: GPL-3.0-or-later

// An edit with a full undo journal: dropping the oldest entry must not depend on the depth.

#include <benchmark/benchmark.h>

#include <chrono>

#include "core/DataChange.h"
#include "core/UndoRedo.h"

namespace veldran {
namespace {

EditorState fullJournal(std::int32_t depth) {
    EditorState s;
    (void)s.DataBuffer.recreate(4096);
    s.MaxUndo = depth;
    setUpJournals(s);
    for (std::int64_t i = 0; i <= depth; ++i) DataChange(s, i & 4095, 1);
    return s;
}

void BM_FullJournalEdit(benchmark::State& bench) {
    EditorState s = fullJournal(static_cast<std::int32_t>(bench.range(0)));
    std::int64_t a = 0;
    for (auto _ : bench) {
        DataChange(s, a, static_cast<std::uint8_t>(a));
        a = (a + 1) & 4095;
    }
    benchmark::DoNotOptimize(s.UndoStack.Top());
}
BENCHMARK(BM_FullJournalEdit)->Arg(50)->Arg(1'000'000);

double nsPerEdit(EditorState& s, int edits) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < edits; ++i) DataChange(s, i & 4095, static_cast<std::uint8_t>(i));
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / edits;
}

// Both depths measured alternately in the same run; the counter "ratio" is deep / default.
void BM_FullJournalEditRatio(benchmark::State& bench) {
    EditorState shallow = fullJournal(kDefaultMaxUndo);
    EditorState deep = fullJournal(1'000'000);
    double shallowNs = 0, deepNs = 0;
    for (auto _ : bench) {
        shallowNs += nsPerEdit(shallow, 200'000);
        deepNs += nsPerEdit(deep, 200'000);
    }
    const double n = static_cast<double>(bench.iterations());
    bench.counters["ns_depth_50"] = shallowNs / n;
    bench.counters["ns_depth_1M"] = deepNs / n;
    bench.counters["ratio"] = deepNs / shallowNs;
}
BENCHMARK(BM_FullJournalEditRatio)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
