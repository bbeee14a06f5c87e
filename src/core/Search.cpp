// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/Search.h"

#include <string.h>  // memmem
#include <algorithm>
#include <cstring>
#include <vector>

namespace veldran {
namespace {

struct Haystack {
    const std::uint8_t* bytes;
    std::int64_t n;
    const std::uint8_t* pattern;
    std::int64_t m;
};

// The m bytes from p, read round the end of the buffer as often as it takes, are the pattern.
bool matchesRound(const Haystack& h, std::int64_t p) {
    const std::uint8_t* pattern = h.pattern;
    std::int64_t left = h.m;
    while (left > 0) {
        const std::int64_t run = std::min(left, h.n - p);
        if (std::memcmp(h.bytes + p, pattern, static_cast<std::size_t>(run)) != 0) return false;
        pattern += run;
        left -= run;
        p = 0;
    }
    return true;
}

// The first match at p in [from, to) with p + m <= n: one memmem over the bytes such a match
// can touch, [from, min(n, to - 1 + m)), which may reach past `to` but never past the end.
std::optional<std::int64_t> findInside(const Haystack& h, std::int64_t from, std::int64_t to) {
    const std::int64_t end = std::min(h.n, to - 1 + h.m);
    if (end - from < h.m) return std::nullopt;
    const void* hit = ::memmem(h.bytes + from, static_cast<std::size_t>(end - from), h.pattern,
                               static_cast<std::size_t>(h.m));
    if (hit == nullptr) return std::nullopt;
    return static_cast<const std::uint8_t*>(hit) - h.bytes;
}

// The first match at p in [from, to) with p + m > n, i.e. p in [max(from, n - m + 1), to):
// fewer than m positions (all of them when m > n), each compared round the end.
std::optional<std::int64_t> findStraddling(const Haystack& h, std::int64_t from, std::int64_t to) {
    for (std::int64_t p = std::max(from, h.n - h.m + 1); p < to; ++p) {
        if (matchesRound(h, p)) return p;
    }
    return std::nullopt;
}

// The first match at p in [from, to). The positions that fit inside the buffer all come before
// the ones that run past its end, so the inside scan goes first.
std::optional<std::int64_t> findIn(const Haystack& h, std::int64_t from, std::int64_t to) {
    if (from >= to) return std::nullopt;
    if (auto p = findInside(h, from, to)) return p;
    return findStraddling(h, from, to);
}

}  // namespace

std::optional<std::int64_t> findFrom(std::span<const std::uint8_t> buffer, std::int64_t start,
                                     std::span<const std::uint8_t> pattern) {
    const Haystack h{buffer.data(), static_cast<std::int64_t>(buffer.size()), pattern.data(),
                     static_cast<std::int64_t>(pattern.size())};
    if (h.n == 0 || h.m == 0) return std::nullopt;
    std::int64_t s = start % h.n;
    if (s < 0) s += h.n;
    // Two spans in search order, s itself in neither: [s + 1, n), then [0, s).
    if (auto p = findIn(h, s + 1, h.n)) return p;
    return findIn(h, 0, s);
}

}  // namespace veldran
