// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SurfaceFrame.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/ScanlineModel.h"

namespace veldran {
namespace {

constexpr int kBand = 4;
constexpr int kHeight = 24;

SurfaceFrame::Mark line(int y1, int y2, Colour colour = 1) {
    return {.box = false, .x1 = 0, .y1 = y1, .x2 = 9, .y2 = y2, .colour = colour};
}

// A frame appended to another draws what the two drew one after the other, marks between their
// rows included, and a frame reused after a reset holds only what it was told since.
TEST(SurfaceFrameRecord, AppendedFramesDrawAsTheTwoInTurn) {
    const std::vector<int> xs = {0, 8, 16};
    SurfaceFrame first;
    first.reset(true);
    first.addRow(0, u"abc", xs);
    first.addMark(line(2, 9));
    first.addRow(8, u"de", {xs.data(), 2});
    SurfaceFrame later;
    later.reset(false);
    later.addRow(8, u"x", {xs.data(), 1});
    later.addMark(line(0, 20, 2));
    later.addRow(16, u"yz", {xs.data(), 2});
    later.addMark(line(17, 17, 3));

    scanlines::Image inTurn = scanlines::render(first, kBand, kHeight);
    scanlines::draw(inTurn, later, kBand);
    first.append(later);
    EXPECT_TRUE(first.cleared());
    EXPECT_EQ(first.rows().size(), 4u);
    EXPECT_EQ(first.marks().size(), 3u);
    EXPECT_EQ(scanlines::render(first, kBand, kHeight), inTurn);

    // Storage kept from the longer rows must not show through.
    first.reset(false);
    EXPECT_TRUE(first.empty());
    EXPECT_FALSE(first.cleared());
    first.addRow(4, u"q", {xs.data(), 1});
    ASSERT_EQ(first.rows().size(), 1u);
    EXPECT_EQ(first.rows()[0].text, u"q");
    EXPECT_EQ(first.rows()[0].xs, std::vector<int>{0});
    EXPECT_TRUE(first.marks().empty());
}

TEST(SurfaceFrameRecord, AMarkSetsTheScanlinesBetweenItsEndsCutToTheImage) {
    struct Case {
        int y1, y2;
        ScanSpan expected;
    };
    const Case cases[] = {
        {5, 5, {5, 6}},
        {3, 9, {3, 10}},
        {9, 3, {3, 10}},
        {-4, 2, {0, 3}},
        {20, 40, {20, kHeight}},
        {kHeight, kHeight + 3, {kHeight, kHeight}},
        {-9, -1, {0, 0}},
        {INT_MIN, INT_MAX, {0, kHeight}},
        {INT_MAX, INT_MAX, {kHeight, kHeight}},
        {INT_MIN, INT_MIN, {0, 0}},
    };
    for (const Case& c : cases) {
        for (const bool box : {false, true}) {
            SurfaceFrame::Mark mark = line(c.y1, c.y2);
            mark.box = box;
            const ScanSpan got = markScanlines(mark, kHeight);
            EXPECT_EQ(got, c.expected)
                << c.y1 << " to " << c.y2 << ": [" << got.top << ", " << got.bottom << ")";
        }
    }
}

}  // namespace
}  // namespace veldran
