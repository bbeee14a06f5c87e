// SPDX-License-Identifier: GPL-3.0-or-later

// Find next over 1 GiB for a pattern that is not there: findFrom against glibc memmem over the
// same bytes, measured alternately in the same run. The counter "ratio" is memmem's time over
// findFrom's (1 means as fast as memmem, higher is faster).

#include <benchmark/benchmark.h>
#include <string.h>  // memmem

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/Search.h"

namespace veldran {
namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 30;

// Random bytes, so that every pattern byte turns up about once in 256. Made once per process:
// filling 1 GiB takes longer than one search.
std::span<const std::uint8_t> randomGiB() {
    static const std::uint8_t* bytes = [] {
        auto* b = static_cast<std::uint8_t*>(std::calloc(kBufferSize, 1));
        if (b == nullptr) std::abort();
        std::uint64_t x = 0x9E3779B97F4A7C15u;
        for (std::size_t i = 0; i < kBufferSize; i += sizeof x) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            std::memcpy(b + i, &x, sizeof x);
        }
        return b;
    }();
    return {bytes, kBufferSize};
}

// A text-like pattern of `length` bytes that the buffer does not hold. A 4-byte pattern turns
// up in 1 GiB of random bytes about one time in four, so absence is checked, not assumed.
std::vector<std::uint8_t> absentPattern(std::span<const std::uint8_t> buffer, std::size_t length) {
    std::vector<std::uint8_t> pattern(length);
    for (std::size_t i = 0; i < length; ++i) pattern[i] = static_cast<std::uint8_t>('A' + i);
    while (::memmem(buffer.data(), buffer.size(), pattern.data(), pattern.size()) != nullptr) {
        ++pattern.back();
    }
    return pattern;
}

template <typename F>
double secondsOf(F&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_AbsentPatternOneGiB(benchmark::State& bench) {
    const std::span<const std::uint8_t> buffer = randomGiB();
    const std::vector<std::uint8_t> pattern =
        absentPattern(buffer, static_cast<std::size_t>(bench.range(0)));
    if (findFrom(buffer, 0, pattern)) {
        bench.SkipWithError("findFrom found a pattern that memmem did not");
        return;
    }

    double findSeconds = 0, memmemSeconds = 0;
    bool findFirst = true;
    auto runFind = [&] { benchmark::DoNotOptimize(findFrom(buffer, 0, pattern)); };
    auto runMemmem = [&] {
        benchmark::DoNotOptimize(
            ::memmem(buffer.data(), buffer.size(), pattern.data(), pattern.size()));
    };
    for (auto _ : bench) {
        // Alternating who goes first keeps any drift of the machine out of the ratio.
        if (findFirst) {
            findSeconds += secondsOf(runFind);
            memmemSeconds += secondsOf(runMemmem);
        } else {
            memmemSeconds += secondsOf(runMemmem);
            findSeconds += secondsOf(runFind);
        }
        findFirst = !findFirst;
    }
    const double gigabytes =
        static_cast<double>(kBufferSize) * static_cast<double>(bench.iterations()) / 1e9;
    bench.counters["findFrom_GBps"] = gigabytes / findSeconds;
    bench.counters["memmem_GBps"] = gigabytes / memmemSeconds;
    bench.counters["ratio"] = memmemSeconds / findSeconds;
}
BENCHMARK(BM_AbsentPatternOneGiB)
    ->ArgName("length")
    ->Arg(4)
    ->Arg(8)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
