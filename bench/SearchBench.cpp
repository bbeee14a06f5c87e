// SPDX-License-Identifier: GPL-3.0-or-later

// Find next over 1 GiB for a pattern that is not there: findFrom against glibc memmem over the
// same bytes, measured alternately in the same run. The counter "ratio" is memmem's time over
// findFrom's (1 means as fast as memmem, higher is faster).
//
// The same for byte patterns: all fixed bytes, forwards and backwards, against memmem of the
// pattern; with "??", against memmem of the pattern's longest run of fixed bytes over the whole
// buffer, going on past each place where the run turns up (what finding every candidate costs).
// And over a file of zeros, where memmem itself is slow for some patterns.

#include <benchmark/benchmark.h>
#include <string.h>  // memmem

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "BenchData.h"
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

// Runs `ours` and `reference` alternately, once each per iteration; alternating who goes first
// keeps any drift of the machine out of the ratio.
template <typename Ours, typename Reference>
void compare(benchmark::State& bench, const char* oursName, const char* referenceName, Ours&& ours,
             Reference&& reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    bool oursFirst = true;
    for (auto _ : bench) {
        if (oursFirst) {
            oursSeconds += secondsOf(ours);
            referenceSeconds += secondsOf(reference);
        } else {
            referenceSeconds += secondsOf(reference);
            oursSeconds += secondsOf(ours);
        }
        oursFirst = !oursFirst;
    }
    const double gigabytes =
        static_cast<double>(kBufferSize) * static_cast<double>(bench.iterations()) / 1e9;
    bench.counters[std::string(oursName) + "_GBps"] = gigabytes / oursSeconds;
    bench.counters[std::string(referenceName) + "_GBps"] = gigabytes / referenceSeconds;
    bench.counters["ratio"] = referenceSeconds / oursSeconds;
}

void BM_AbsentPatternOneGiB(benchmark::State& bench) {
    const std::span<const std::uint8_t> buffer = randomGiB();
    const std::vector<std::uint8_t> pattern =
        absentPattern(buffer, static_cast<std::size_t>(bench.range(0)));
    // What a text search looks for: the text's bytes, every one fixed.
    const BytePattern text = BytePattern::exactly(pattern);
    if (findFrom(buffer, 0, text, SearchDirection::Forward)) {
        bench.SkipWithError("findFrom found a pattern that memmem did not");
        return;
    }

    compare(
        bench, "findFrom", "memmem",
        [&] { benchmark::DoNotOptimize(findFrom(buffer, 0, text, SearchDirection::Forward)); },
        [&] {
            benchmark::DoNotOptimize(
                ::memmem(buffer.data(), buffer.size(), pattern.data(), pattern.size()));
        });
}
BENCHMARK(BM_AbsentPatternOneGiB)
    ->ArgName("length")
    ->Arg(4)
    ->Arg(8)
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

// A byte pattern of all fixed bytes, as the search by bytes gives it, in either direction.
void BM_AbsentBytePatternOneGiB(benchmark::State& bench) {
    const std::span<const std::uint8_t> buffer = randomGiB();
    const std::vector<std::uint8_t> bytes =
        absentPattern(buffer, static_cast<std::size_t>(bench.range(0)));
    const BytePattern pattern = BytePattern::exactly(bytes);
    const auto direction =
        bench.range(1) == 0 ? SearchDirection::Forward : SearchDirection::Backward;
    if (findFrom(buffer, 0, pattern, direction)) {
        bench.SkipWithError("findFrom found a pattern that memmem did not");
        return;
    }
    compare(
        bench, "findFrom", "memmem",
        [&] { benchmark::DoNotOptimize(findFrom(buffer, 0, pattern, direction)); },
        [&] {
            benchmark::DoNotOptimize(
                ::memmem(buffer.data(), buffer.size(), bytes.data(), bytes.size()));
        });
}
BENCHMARK(BM_AbsentBytePatternOneGiB)
    ->ArgNames({"length", "backward"})
    ->Args({4, 0})
    ->Args({8, 0})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

// A text search over each kind of data users have, for a text of `length` bytes cut from the
// buffer itself and made absent by changing its last byte: in Shift_JIS text its first bytes are
// the lead bytes of the commonest characters, which a scan for the first byte meets all the time.
void BM_AbsentTextOverTheDataUsersHave(benchmark::State& bench) {
    const auto kind = bench::kDataKinds[bench.range(0)];
    static std::vector<std::uint8_t> buffer;
    buffer.resize(kBufferSize);
    bench::fillData(buffer, kind);
    const auto length = static_cast<std::size_t>(bench.range(1));
    std::vector<std::uint8_t> pattern(
        buffer.begin() + kBufferSize / 2,
        buffer.begin() + static_cast<std::ptrdiff_t>(kBufferSize / 2 + length));
    while (::memmem(buffer.data(), buffer.size(), pattern.data(), pattern.size()) != nullptr) {
        ++pattern.back();
    }
    const BytePattern text = BytePattern::exactly(pattern);
    if (findFrom(buffer, 0, text, SearchDirection::Forward)) {
        bench.SkipWithError("findFrom found a pattern that memmem did not");
        return;
    }
    bench.SetLabel(bench::dataKindName(kind));
    compare(
        bench, "findFrom", "memmem",
        [&] { benchmark::DoNotOptimize(findFrom(buffer, 0, text, SearchDirection::Forward)); },
        [&] {
            benchmark::DoNotOptimize(
                ::memmem(buffer.data(), buffer.size(), pattern.data(), pattern.size()));
        });
}
BENCHMARK(BM_AbsentTextOverTheDataUsersHave)
    ->ArgNames({"data", "length"})
    ->ArgsProduct({{0, 1, 2}, {4, 8}})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

// Patterns with "??" that the buffer does not hold; the argument picks one. Their longest runs
// of fixed bytes are 4 bytes (which 1 GiB of random bytes holds about once in four) and 2 bytes
// (about 16,000 times).
const char* const kAnyBytePatterns[] = {"41 42 43 44 ?? 46 47", "41 42 ?? 44 ?? 46"};

void BM_AbsentAnyBytePatternOneGiB(benchmark::State& bench) {
    const std::span<const std::uint8_t> buffer = randomGiB();
    BytePattern pattern = *parseBytePattern(kAnyBytePatterns[bench.range(0)]);
    // Made absent by changing its last byte, as for the fixed patterns.
    while (findFrom(buffer, 0, pattern, SearchDirection::Forward)) ++pattern.bytes.back();
    // The longest run of fixed bytes, the first of them when two are as long.
    std::size_t runAt = 0, runLength = 0;
    for (std::size_t i = 0; i < pattern.size();) {
        std::size_t end = i;
        while (end < pattern.size() && pattern.mask[end] != 0) ++end;
        if (end - i > runLength) runAt = i, runLength = end - i;
        i = end + 1;
    }
    const std::uint8_t* run = pattern.bytes.data() + runAt;
    const auto direction =
        bench.range(1) == 0 ? SearchDirection::Forward : SearchDirection::Backward;
    compare(
        bench, "findFrom", "memmem_of_run",
        [&] { benchmark::DoNotOptimize(findFrom(buffer, 0, pattern, direction)); },
        [&] {
            std::size_t hits = 0;
            const std::uint8_t* at = buffer.data();
            const std::uint8_t* const end = buffer.data() + buffer.size();
            while (const void* hit =
                       ::memmem(at, static_cast<std::size_t>(end - at), run, runLength)) {
                ++hits;
                at = static_cast<const std::uint8_t*>(hit) + 1;
            }
            benchmark::DoNotOptimize(hits);
        });
}
BENCHMARK(BM_AbsentAnyBytePatternOneGiB)
    ->ArgNames({"pattern", "backward"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

// 1 GiB of zeros, where memmem slows down for a pattern of zeros ending in another byte: each
// place it tries agrees with the pattern all but at its end. The argument picks the pattern.
const char* const kOneValuePatterns[] = {"00 00 00 00 00 00 00 01",
                                         "00 ?? 00 00 00 00 00 00 00 01"};

void BM_ZerosOneGiB(benchmark::State& bench) {
    static const std::uint8_t* zeros = [] {
        auto* b = static_cast<std::uint8_t*>(std::calloc(kBufferSize, 1));
        if (b == nullptr) std::abort();
        // A page of its own for every page, not the one page of zeros the system lends to
        // pages never written, which would make every read a hit in the cache.
        for (std::size_t i = 0; i < kBufferSize; i += 4096)
            static_cast<volatile std::uint8_t*>(b)[i] = 0;
        return b;
    }();
    const std::span<const std::uint8_t> buffer(zeros, kBufferSize);
    const BytePattern pattern = *parseBytePattern(kOneValuePatterns[bench.range(0)]);
    compare(
        bench, "findFrom", "memmem",
        [&] { benchmark::DoNotOptimize(findFrom(buffer, 0, pattern, SearchDirection::Forward)); },
        [&] {
            benchmark::DoNotOptimize(
                ::memmem(buffer.data(), buffer.size(), pattern.bytes.data(), pattern.bytes.size()));
        });
}
BENCHMARK(BM_ZerosOneGiB)
    ->ArgName("pattern")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
