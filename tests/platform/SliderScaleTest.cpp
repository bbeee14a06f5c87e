// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SliderScale.h"

#include <gtest/gtest.h>

#include <random>

namespace veldran {
namespace {

TEST(SliderScaleTest, RowsThatFitArePositionsThemselves) {
    for (const std::int64_t maximum :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{605}, SliderScale::kPositions}) {
        SCOPED_TRACE(maximum);
        const SliderScale scale(maximum);
        EXPECT_TRUE(scale.isIdentity());
        EXPECT_EQ(scale.positions(), maximum);
        EXPECT_EQ(scale.positionFor(maximum), maximum);
        EXPECT_EQ(scale.valueFor(static_cast<int>(maximum)), maximum);
        EXPECT_EQ(scale.positionFor(maximum / 2), maximum / 2);
        EXPECT_EQ(scale.positionFor(-4), 0);
        EXPECT_EQ(scale.positionFor(maximum + 9), maximum);
    }
}

TEST(SliderScaleTest, MoreRowsMapProportionallyWithTheEndsOnTheEnds) {
    for (const std::int64_t maximum : {SliderScale::kPositions + 1, (std::int64_t{1} << 32) + 7,
                                       std::int64_t{1} << 40, INT64_MAX}) {
        SCOPED_TRACE(maximum);
        const SliderScale scale(maximum);
        EXPECT_FALSE(scale.isIdentity());
        EXPECT_EQ(scale.positions(), SliderScale::kPositions);
        EXPECT_EQ(scale.positionFor(0), 0);
        EXPECT_EQ(scale.positionFor(maximum), SliderScale::kPositions);
        EXPECT_EQ(scale.valueFor(0), 0);
        EXPECT_EQ(scale.valueFor(scale.positions()), maximum);
        EXPECT_NEAR(scale.positionFor(maximum / 2), SliderScale::kPositions / 2.0, 1.0);
        std::mt19937_64 rng(static_cast<std::uint64_t>(maximum));
        int previous = 0;
        std::int64_t previousValue = 0;
        for (int i = 0; i < 2000; ++i) {
            const auto position = static_cast<int>(rng() % (SliderScale::kPositions + 1));
            const std::int64_t value = scale.valueFor(position);
            ASSERT_EQ(scale.positionFor(value), position) << "a position comes back to itself";
            // Both ways keep the order.
            const int later = std::max(position, previous), earlier = std::min(position, previous);
            ASSERT_LE(scale.valueFor(earlier), scale.valueFor(later));
            const std::int64_t v =
                static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(maximum));
            ASSERT_LE(scale.positionFor(std::min(v, previousValue)),
                      scale.positionFor(std::max(v, previousValue)));
            previous = position;
            previousValue = v;
        }
    }
}

}  // namespace
}  // namespace veldran
