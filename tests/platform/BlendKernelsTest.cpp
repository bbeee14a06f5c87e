// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/BlendKernels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace veldran {
namespace {

// Every path the processor has gives the scalar path's pixels exactly, on random rows and
// coverage, for every count, padded or not, in any colour: a lane taken for another shows here.
TEST(BlendKernelsTest, EveryPathGivesTheScalarPixels) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> anyPixel;
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> kind(0, 3);
    int compared = 0;
    for (const BlendPath path : {BlendPath::Sse2, BlendPath::Avx2}) {
        if (!canBlend(path)) continue;
        for (int count = 0; count <= 70; ++count) {
            for (const bool padded : {false, true}) {
                for (int round = 0; round < 20; ++round) {
                    const int room = (count + 7) / 8 * 8;  // what `padded` lets a path touch
                    std::vector<std::uint32_t> row(static_cast<std::size_t>(room));
                    std::vector<std::uint8_t> coverage(static_cast<std::size_t>(room), 0);
                    for (auto& p : row) p = 0xFF000000u | (anyPixel(rng) & 0xFFFFFFu);
                    for (int i = 0; i < count; ++i) {
                        // Runs of nothing and of full ink, as glyphs have, beside partial ink.
                        const int k = kind(rng);
                        coverage[i] = static_cast<std::uint8_t>(k == 0   ? 0
                                                                : k == 1 ? 255
                                                                         : anyByte(rng));
                    }
                    const std::uint32_t colour = anyPixel(rng) & 0xFFFFFFu;
                    std::vector<std::uint32_t> expected = row;
                    blendSpanWith(BlendPath::Scalar, expected.data(), coverage.data(), count,
                                  padded, colour);
                    std::vector<std::uint32_t> got = row;
                    blendSpanWith(path, got.data(), coverage.data(), count, padded, colour);
                    ASSERT_EQ(got, expected) << "path " << static_cast<int>(path) << ", " << count
                                             << " pixels" << (padded ? ", padded" : "");
                    ++compared;
                }
            }
        }
    }
    if (compared == 0) GTEST_SKIP() << "no vector path on this processor";
}

TEST(BlendKernelsTest, TheScalarPathIsTheRoundedMix) {
    struct Case {
        std::uint32_t dst;
        std::uint8_t coverage;
        std::uint32_t colour, expected;
    };
    const Case cases[] = {
        {0xFF000000u, 255, 0xE0E0E0u, 0xFFE0E0E0u},  // full ink is the colour
        {0xFF123456u, 0, 0xFFFFFFu, 0xFF123456u},    // no ink keeps the pixel
        {0xFF000000u, 128, 0xFFFFFFu, 0xFF808080u},  // 255 * 128 / 255, rounded
        {0xFF0000FFu, 64, 0xFF0000u, 0xFF4000BFu},   // each channel on its own
    };
    for (const Case& c : cases) {
        std::uint32_t pixel = c.dst;
        blendSpanWith(BlendPath::Scalar, &pixel, &c.coverage, 1, false, c.colour);
        EXPECT_EQ(pixel, c.expected) << std::hex << c.dst << " " << int{c.coverage};
    }
}

}  // namespace
}  // namespace veldran
