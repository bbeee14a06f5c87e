// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/Search.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "fake/TestState.h"

namespace veldran {
namespace {

using fake::hexBytes;

// The plain definition: every position after the start in order, every byte taken modulo N.
std::optional<std::int64_t> referenceFind(const std::vector<std::uint8_t>& buffer,
                                          std::int64_t start,
                                          const std::vector<std::uint8_t>& pattern) {
    const auto n = static_cast<std::int64_t>(buffer.size());
    const std::int64_t s = ((start % n) + n) % n;
    for (std::int64_t i = 1; i < n; ++i) {
        const std::int64_t p = (s + i) % n;
        bool all = true;
        for (std::size_t j = 0; j < pattern.size() && all; ++j) {
            all = buffer[static_cast<std::size_t>((p + static_cast<std::int64_t>(j)) % n)] ==
                  pattern[j];
        }
        if (all) return p;
    }
    return std::nullopt;
}

TEST(SearchScanTest, AgreesWithThePlainDefinitionOnRandomBuffers) {
    std::mt19937 rng(20261220);
    auto uniform = [&](std::int64_t lo, std::int64_t hi) {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
    };
    int found = 0, straddling = 0, longerThanBuffer = 0, missing = 0;
    for (int trial = 0; trial < 40000; ++trial) {
        const std::int64_t n = uniform(1, 40);
        const std::uint8_t alphabet[3] = {static_cast<std::uint8_t>(uniform(0, 255)),
                                          static_cast<std::uint8_t>(uniform(0, 255)),
                                          static_cast<std::uint8_t>(uniform(0, 255))};
        const std::int64_t letters = uniform(2, 3);
        auto letter = [&] { return alphabet[uniform(0, letters - 1)]; };
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(n));
        for (auto& b : buffer) b = letter();
        std::vector<std::uint8_t> pattern(static_cast<std::size_t>(uniform(1, 8)));
        for (auto& b : pattern) b = letter();
        const std::int64_t start = uniform(-n, 3 * n);

        const auto expected = referenceFind(buffer, start, pattern);
        ASSERT_EQ(findFrom(buffer, start, pattern), expected)
            << "trial " << trial << ": n " << n << ", start " << start << ", m " << pattern.size();
        if (!expected) {
            ++missing;
            continue;
        }
        ++found;
        const auto m = static_cast<std::int64_t>(pattern.size());
        if (*expected + m > n) ++straddling;
        if (m > n) ++longerThanBuffer;
    }
    // The generator must reach every kind of outcome, or the agreement says little.
    EXPECT_GT(found, 1000);
    EXPECT_GT(missing, 1000);
    EXPECT_GT(straddling, 100);
    EXPECT_GT(longerThanBuffer, 10);
}

TEST(SearchScanTest, EmptyBufferOrPatternFindsNothing) {
    const std::vector<std::uint8_t> bytes = hexBytes("41 41");
    EXPECT_EQ(findFrom({}, 0, bytes), std::nullopt);
    EXPECT_EQ(findFrom(bytes, 0, {}), std::nullopt);
}

}  // namespace
}  // namespace veldran
