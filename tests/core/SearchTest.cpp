// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/Search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "fake/TestState.h"

namespace veldran {
namespace {

using fake::hexBytes;
constexpr auto kForward = SearchDirection::Forward;
constexpr auto kBackward = SearchDirection::Backward;

// The plain definition: every position after (or before) the start in order, the start itself
// first where it is tried, every byte taken modulo N, a zero in the mask matching any byte.
std::optional<std::int64_t> referenceFind(const std::vector<std::uint8_t>& buffer,
                                          std::int64_t start, const BytePattern& pattern,
                                          SearchDirection direction, StartPosition from) {
    const auto n = static_cast<std::int64_t>(buffer.size());
    const std::int64_t s = ((start % n) + n) % n;
    for (std::int64_t i = from == StartPosition::Tried ? 0 : 1; i < n; ++i) {
        const std::int64_t p = direction == kForward ? (s + i) % n : (s - i + n) % n;
        bool all = true;
        for (std::size_t j = 0; j < pattern.size() && all; ++j) {
            const std::uint8_t b =
                buffer[static_cast<std::size_t>((p + static_cast<std::int64_t>(j)) % n)];
            all = ((b ^ pattern.bytes[j]) & pattern.mask[j]) == 0;
        }
        if (all) return p;
    }
    return std::nullopt;
}

struct Tally {
    int found = 0, missing = 0, straddling = 0, longerThanBuffer = 0;
};

struct Shape {
    std::int64_t maxSize;  // buffers of 1 to maxSize bytes
    int rareEvery;  // > 1: the buffer is its first letter but for about one byte in that many
    int anyEvery;   // > 0: about one place of the pattern in that many is any byte
};

// Random buffers over a small alphabet against the plain definition, in both directions.
void checkAgainstReference(std::uint32_t seed, int trials, const Shape& shape, Tally& tally) {
    std::mt19937 rng(seed);
    auto uniform = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    for (int trial = 0; trial < trials; ++trial) {
        const std::int64_t n = uniform(1, shape.maxSize);
        const std::uint8_t alphabet[3] = {static_cast<std::uint8_t>(uniform(0, 255)),
                                          static_cast<std::uint8_t>(uniform(0, 255)),
                                          static_cast<std::uint8_t>(uniform(0, 255))};
        const std::int64_t letters = uniform(2, 3);
        auto letter = [&] { return alphabet[uniform(0, letters - 1)]; };
        auto bufferLetter = [&] {
            if (shape.rareEvery <= 1 || uniform(1, shape.rareEvery) == 1) return letter();
            return alphabet[0];
        };
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(n));
        for (auto& b : buffer) b = bufferLetter();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(uniform(1, 8)));
        for (auto& b : bytes) b = letter();
        BytePattern pattern = BytePattern::exactly(bytes);
        if (shape.anyEvery > 0) {
            for (std::size_t j = 0; j < bytes.size(); ++j) {
                if (uniform(1, shape.anyEvery) == 1) pattern.bytes[j] = pattern.mask[j] = 0;
            }
        }
        const std::int64_t start = uniform(-n, 3 * n);

        for (const SearchDirection direction : {kForward, kBackward}) {
            // Every other trial tries the start itself, as a byte search with no cursor does.
            const StartPosition from =
                trial % 2 == 0 ? StartPosition::Skipped : StartPosition::Tried;
            const auto expected = referenceFind(buffer, start, pattern, direction, from);
            ASSERT_EQ(findFrom(buffer, start, pattern, direction, from), expected)
                << "trial " << trial << (direction == kForward ? " forward" : " backward")
                << (from == StartPosition::Tried ? ", start tried" : "") << ": n " << n
                << ", start " << start << ", pattern " << bytePatternText(pattern);
            if (!expected) {
                ++tally.missing;
                continue;
            }
            ++tally.found;
            const auto m = static_cast<std::int64_t>(pattern.size());
            if (*expected + m > n) ++tally.straddling;
            if (m > n) ++tally.longerThanBuffer;
        }
    }
}

TEST(SearchScanTest, AgreesWithThePlainDefinitionOnRandomBuffers) {
    struct Case {
        const char* name;
        int trials;
        Shape shape;
        Tally atLeast;  // the generator must reach every kind of outcome, or agreement says little
    };
    const Case cases[] = {
        {"small, fixed bytes", 20000, {40, 1, 0}, {1000, 1000, 100, 10}},
        {"small, with any bytes", 20000, {40, 1, 3}, {1000, 1000, 100, 10}},
        // Large buffers of one byte value with a few others strewn in: matches lie far apart,
        // across the windows of the backward scan, and the run of a pattern with any bytes
        // turns up far more often than the whole pattern.
        {"large and sparse, fixed bytes", 150, {40000, 3000, 0}, {50, 20, 0, 0}},
        {"large and sparse, with any bytes", 150, {40000, 3000, 2}, {50, 20, 0, 0}},
    };
    std::uint32_t seed = 20261220;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tally tally;
        checkAgainstReference(++seed, c.trials, c.shape, tally);
        EXPECT_GE(tally.found, c.atLeast.found);
        EXPECT_GE(tally.missing, c.atLeast.missing);
        EXPECT_GE(tally.straddling, c.atLeast.straddling);
        EXPECT_GE(tally.longerThanBuffer, c.atLeast.longerThanBuffer);
    }
}

TEST(SearchScanTest, FindsOneMatchFarFromTheStartInEitherDirection) {
    // A megabyte of 00 01 00 01 ... with one more 01 in it, on either side of the start: the
    // backward scan crosses several of its windows. Each byte of the patterns is half of the
    // buffer, so the runs of "00 ?? 01" turn up at every other byte and never the whole pattern
    // but once; "01 00 01 01" needs the one place where two 01 meet.
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20, 0);
    for (std::size_t i = 1; i < buffer.size(); i += 2) buffer[i] = 0x01;
    const std::int64_t at = 123456;
    buffer[at + 2] = 0x01;
    const BytePattern withAny = *parseBytePattern("00 ?? 01");
    const BytePattern fixed = *parseBytePattern("01 00 01 01");
    for (const std::int64_t start : {std::int64_t{0}, std::int64_t{900000}}) {
        for (const SearchDirection direction : {kForward, kBackward}) {
            EXPECT_EQ(findFrom(buffer, start, withAny, direction), at);
            EXPECT_EQ(findFrom(buffer, start, fixed, direction), at - 1);
        }
    }
}

TEST(SearchScanTest, EmptyBufferOrPatternFindsNothing) {
    const std::vector<std::uint8_t> bytes = hexBytes("41 41");
    for (const SearchDirection direction : {kForward, kBackward}) {
        EXPECT_EQ(findFrom({}, 0, BytePattern::exactly(bytes), direction), std::nullopt);
        EXPECT_EQ(findFrom(bytes, 0, BytePattern{}, direction), std::nullopt);
    }
}

TEST(SearchScanTest, NothingButAnyBytesMatchesTheFirstPositionTried) {
    const std::vector<std::uint8_t> bytes = hexBytes("41 42 43 44");
    const BytePattern any{{0, 0}, {0, 0}};
    EXPECT_EQ(findFrom(bytes, 3, any, kForward), 0);
    EXPECT_EQ(findFrom(bytes, 0, any, kBackward), 3);
    EXPECT_EQ(findFrom(hexBytes("41"), 0, any, kForward), std::nullopt);
    for (const SearchDirection direction : {kForward, kBackward}) {
        EXPECT_EQ(findFrom(bytes, 2, any, direction, StartPosition::Tried), 2);
        EXPECT_EQ(findFrom(hexBytes("41"), 0, any, direction, StartPosition::Tried), 0);
    }
}

}  // namespace
}  // namespace veldran
