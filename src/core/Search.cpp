// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/Search.h"

#include <string.h>  // memmem
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace veldran {
namespace {

struct Haystack {
    const std::uint8_t* bytes;
    std::int64_t n;
    const std::uint8_t* pattern;
    const std::uint8_t* mask;  // null when every byte is fixed
    std::int64_t m;
    // The run of fixed bytes that memmem looks for (haystack() says which): for a pattern of
    // fixed bytes most often the whole of it.
    std::int64_t runAt;
    std::int64_t runLength;
};

// How often each byte value turns up among bytes taken evenly over the buffer.
struct ByteSample {
    std::array<std::int64_t, 256> counts{};
    std::int64_t taken = 0;
};

ByteSample sampleBytes(const Haystack& h) {
    constexpr std::int64_t kSamples = 4096;
    ByteSample sample;
    sample.taken = std::min(h.n, kSamples);
    for (std::int64_t i = 0; i < sample.taken; ++i)
        ++sample.counts[h.bytes[i * (h.n / sample.taken)]];
    return sample;
}

// Of the runs of fixed bytes, the one the buffer seems to hold least often: each place where
// the run turns up costs a test of the whole pattern, so a run of common bytes (zeros in most
// files) is a poor choice however long it is. Between runs as rare, the longer.
void chooseRun(Haystack& h, const ByteSample& sample) {
    double best = 0;
    h.runLength = 0;
    for (std::int64_t i = 0; i < h.m;) {
        if (h.mask[i] == 0) {
            ++i;
            continue;
        }
        std::int64_t end = i;
        double likelihood = 0;  // the logarithm of the share of places that hold the run
        for (; end < h.m && h.mask[end] != 0; ++end) {
            // A value the sample missed counts as if seen once.
            likelihood += std::log(static_cast<double>(sample.counts[h.pattern[end]] + 1) /
                                   static_cast<double>(sample.taken + 256));
        }
        if (h.runLength == 0 || likelihood < best ||
            (likelihood == best && end - i > h.runLength)) {
            best = likelihood;
            h.runAt = i;
            h.runLength = end - i;
        }
        i = end;
    }
}

Haystack haystack(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> pattern,
                  const std::uint8_t* mask) {
    const auto m = static_cast<std::int64_t>(pattern.size());
    Haystack h{
        buffer.data(), static_cast<std::int64_t>(buffer.size()), pattern.data(), mask, m, 0, m};
    if (h.n == 0 || h.m == 0) return h;
    const ByteSample sample = sampleBytes(h);
    // A fixed byte the sample never met is rare in the buffer, and memchr for it is fast in any
    // buffer, where memmem slows down wherever the buffer looks much like the pattern (a run of
    // zeros ending in a one, in a file of zeros, takes it seconds a gigabyte).
    for (std::int64_t i = 0; i < h.m; ++i) {
        if ((mask == nullptr || mask[i] != 0) && sample.counts[h.pattern[i]] == 0) {
            h.runAt = i;
            h.runLength = 1;
            return h;
        }
    }
    if (mask != nullptr) chooseRun(h, sample);
    return h;
}

// The pattern's bytes, from `from` on, at `at` in the buffer, `count` of them.
bool sameBytes(const Haystack& h, const std::uint8_t* at, std::int64_t from, std::int64_t count) {
    if (h.mask == nullptr)
        return std::memcmp(at, h.pattern + from, static_cast<std::size_t>(count)) == 0;
    for (std::int64_t i = 0; i < count; ++i) {
        if (((at[i] ^ h.pattern[from + i]) & h.mask[from + i]) != 0) return false;
    }
    return true;
}

// The m bytes from p, read round the end of the buffer as often as it takes, are the pattern.
bool matchesRound(const Haystack& h, std::int64_t p) {
    std::int64_t done = 0;
    while (done < h.m) {
        const std::int64_t run = std::min(h.m - done, h.n - p);
        if (!sameBytes(h, h.bytes + p, done, run)) return false;
        done += run;
        p = 0;
    }
    return true;
}

// After memmem finds the run where the rest of the pattern does not match, this many positions
// are tried directly before memmem is asked again: where the run is everywhere (a run of zeros
// in a zero-filled file) a call of memmem per position would cost far more than the test.
constexpr std::int64_t kDirectSteps = 64;

// The first match at p in [from, to) with p + m <= n: memmem over the bytes where the run of
// such a match can lie, which may reach past `to` but never past the end.
std::optional<std::int64_t> findInside(const Haystack& h, std::int64_t from, std::int64_t to) {
    const std::int64_t last = std::min(to - 1, h.n - h.m);  // the last position to try
    const std::uint8_t* run = h.pattern + h.runAt;
    std::int64_t p = from;
    while (p <= last) {
        const std::int64_t runFrom = p + h.runAt;
        const void* hit =
            ::memmem(h.bytes + runFrom, static_cast<std::size_t>(last - p + h.runLength), run,
                     static_cast<std::size_t>(h.runLength));
        if (hit == nullptr) return std::nullopt;
        p = static_cast<const std::uint8_t*>(hit) - h.bytes - h.runAt;
        if (h.runLength == h.m || sameBytes(h, h.bytes + p, 0, h.m)) return p;
        const std::int64_t stop = std::min(last, p + kDirectSteps);
        for (++p; p <= stop; ++p) {
            if (h.bytes[p + h.runAt] == run[0] && sameBytes(h, h.bytes + p, 0, h.m)) return p;
        }
    }
    return std::nullopt;
}

// The last match at p in [from, to) with p + m <= n. memmem only goes forwards, so windows are
// searched from the end towards `from`, each for its last match; they start small, for a match
// close by, and grow, so that a long scan costs as much as memmem's.
std::optional<std::int64_t> findInsideLast(const Haystack& h, std::int64_t from, std::int64_t to) {
    constexpr std::int64_t kFirstWindow = 4096, kLargestWindow = std::int64_t{1} << 20;
    std::int64_t window = kFirstWindow;
    for (std::int64_t end = std::min(to, h.n - h.m + 1); end > from;) {
        const std::int64_t begin = std::max(from, end - window);
        std::optional<std::int64_t> last;
        for (auto p = findInside(h, begin, end); p; p = findInside(h, *p + 1, end)) last = p;
        if (last) return last;
        end = begin;
        window = std::min(window * 2, kLargestWindow);
    }
    return std::nullopt;
}

// The positions p in [from, to) with p + m > n, i.e. p in [max(from, n - m + 1), to): fewer
// than m positions (all of them when m > n), each compared round the end.
std::optional<std::int64_t> findStraddling(const Haystack& h, std::int64_t from, std::int64_t to,
                                           SearchDirection direction) {
    const std::int64_t first = std::max(from, h.n - h.m + 1);
    if (direction == SearchDirection::Forward) {
        for (std::int64_t p = first; p < to; ++p) {
            if (matchesRound(h, p)) return p;
        }
    } else {
        for (std::int64_t p = to - 1; p >= first; --p) {
            if (matchesRound(h, p)) return p;
        }
    }
    return std::nullopt;
}

// The first match at p in [from, to) in the direction's order. The positions that fit inside
// the buffer all lie below the ones that run past its end.
std::optional<std::int64_t> findIn(const Haystack& h, std::int64_t from, std::int64_t to,
                                   SearchDirection direction) {
    if (from >= to) return std::nullopt;
    if (direction == SearchDirection::Forward) {
        if (auto p = findInside(h, from, to)) return p;
        return findStraddling(h, from, to, direction);
    }
    if (auto p = findStraddling(h, from, to, direction)) return p;
    return findInsideLast(h, from, to);
}

std::optional<std::int64_t> find(const Haystack& h, std::int64_t start, SearchDirection direction,
                                 StartPosition from) {
    if (h.n == 0 || h.m == 0) return std::nullopt;
    std::int64_t s = start % h.n;
    if (s < 0) s += h.n;
    // Two spans in search order, s itself in neither unless it is tried: forwards [s + 1, n)
    // then [0, s), backwards [0, s) then [s + 1, n), each from its top; a tried start joins the
    // first span.
    const std::int64_t tried = from == StartPosition::Tried ? 1 : 0;
    if (direction == SearchDirection::Forward) {
        if (auto p = findIn(h, s + 1 - tried, h.n, direction)) return p;
        return findIn(h, 0, s, direction);
    }
    if (auto p = findIn(h, 0, s + tried, direction)) return p;
    return findIn(h, s + 1, h.n, direction);
}

}  // namespace

std::optional<std::int64_t> findFrom(std::span<const std::uint8_t> buffer, std::int64_t start,
                                     const BytePattern& pattern, SearchDirection direction,
                                     StartPosition from) {
    // A mask that does not cover the pattern finds nothing rather than being read past its end.
    if (pattern.mask.size() != pattern.size()) return std::nullopt;
    const Haystack h =
        haystack(buffer, pattern.bytes, pattern.hasAnyByte() ? pattern.mask.data() : nullptr);
    if (h.runLength == 0 && h.m > 0 && h.n > 0) {
        // Nothing but any bytes: every position matches, so the first one tried does.
        std::int64_t s = start % h.n;
        if (s < 0) s += h.n;
        if (from == StartPosition::Tried) return s;
        if (h.n == 1) return std::nullopt;
        return direction == SearchDirection::Forward ? (s + 1) % h.n : (s + h.n - 1) % h.n;
    }
    return find(h, start, direction, from);
}

}  // namespace veldran
