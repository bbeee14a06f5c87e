// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ScrollPlan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "platform/ScanlineModel.h"

namespace veldran {
namespace {

using scanlines::Image;

// The shown image after the plan: the scanlines moved, the rest cleared, then the new frame drawn
// without its kept rows; what a full redraw of `next` would leave, or a failure that says where
// it differs.
::testing::AssertionResult planGivesFullRedraw(const SurfaceFrame& shown, const SurfaceFrame& next,
                                               int bandHeight, int height, const ScrollPlan& plan) {
    const Image before = scanlines::render(shown, bandHeight, height);
    Image image = before;
    if (plan.shift == 0 && !plan.moves.empty())
        return ::testing::AssertionFailure() << "moves without a shift";
    int covered = 0;
    for (const ScanSpan& to : plan.moves) {
        if (to.empty() || to.top < covered || to.top - plan.shift < 0 ||
            to.bottom - plan.shift > height || to.bottom > height)
            return ::testing::AssertionFailure()
                   << "a move out of order or out of the image: [" << to.top << ", " << to.bottom
                   << ") by " << plan.shift;
        covered = to.bottom;
        // From the image as it was: moves of one direction never land on a later source.
        for (int y = to.top; y < to.bottom; ++y)
            image[static_cast<std::size_t>(y)] = before[static_cast<std::size_t>(y - plan.shift)];
    }
    covered = 0;
    for (const ScanSpan& span : plan.redraw) {
        if (span.empty() || span.top < covered || span.bottom > height)
            return ::testing::AssertionFailure() << "a redraw out of order or out of the image: ["
                                                 << span.top << ", " << span.bottom << ")";
        covered = span.bottom;
        for (int y = span.top; y < span.bottom; ++y) image[static_cast<std::size_t>(y)].clear();
    }
    if (plan.kept.size() != next.rows().size())
        return ::testing::AssertionFailure() << "kept has " << plan.kept.size() << " entries";
    scanlines::draw(image, next, bandHeight, &plan.kept);
    const Image expected = scanlines::render(next, bandHeight, height);
    for (std::size_t y = 0; y < expected.size(); ++y) {
        if (image[y] != expected[y]) {
            auto failure = ::testing::AssertionFailure() << "scanline " << y << " holds";
            for (const auto& ink : image[y]) failure << " [" << ink << "]";
            failure << " where a full redraw leaves";
            for (const auto& ink : expected[y]) failure << " [" << ink << "]";
            return failure << " (shift " << plan.shift << ", " << plan.keptRows << " rows kept)";
        }
    }
    return ::testing::AssertionSuccess();
}

// Rows of a grid: the lines of a document from `top` on, one band apart from `y0`.
SurfaceFrame gridFrame(const std::vector<std::u16string>& lines, int top, int count, int y0,
                       int bandHeight, const std::vector<int>& xs) {
    SurfaceFrame frame;
    frame.reset(true);
    for (int i = 0; i < count; ++i) {
        const int line = top + i;
        if (line < 0 || line >= static_cast<int>(lines.size())) continue;
        const std::u16string& text = lines[static_cast<std::size_t>(line)];
        frame.addRow(y0 + i * bandHeight, text,
                     std::vector<int>(xs.begin(), xs.begin() + static_cast<long>(text.size())));
    }
    return frame;
}

SurfaceFrame::Mark boxAt(int x, int y, int bandHeight, Colour colour = 0xFF0000) {
    return {.box = true, .x1 = x, .y1 = y, .x2 = x + 7, .y2 = y + bandHeight - 1, .colour = colour};
}

const std::vector<int> kXs = {0, 8, 16, 24, 32, 40, 48, 56};

// Lines that differ from each other: "L0", "L1", ...
std::vector<std::u16string> numberedLines(int count) {
    std::vector<std::u16string> lines;
    for (int i = 0; i < count; ++i) {
        const std::string digits = "L" + std::to_string(i);
        lines.emplace_back(digits.begin(), digits.end());
    }
    return lines;
}

// What is kept for the usual scrolls, and that each leaves what a full redraw would.
TEST(ScrollPlan, KeepsTheRowsAScrollMovesAndRedrawsTheRest) {
    const std::vector<std::u16string> lines = numberedLines(40);
    constexpr int kBand = 10;
    constexpr int kRows = 8;
    struct Case {
        const char* what;
        int nextTop;  // the shown frame shows lines 10 to 17
        int height;
        bool caretMoves;  // a box on line 12 in the shown frame, on line 13 in the next
        int shift;
        int keptRows;
    };
    const Case cases[] = {
        {"one row down the document", 11, kBand * kRows, false, -kBand, kRows - 1},
        {"one row up", 9, kBand * kRows, false, kBand, kRows - 1},
        {"three rows down", 13, kBand * kRows, false, -3 * kBand, kRows - 3},
        {"nothing moves", 10, kBand * kRows, false, 0, kRows},
        {"a part row at the bottom", 11, kBand * kRows - 4, false, -kBand, kRows - 2},
        // The old box's band is drawn again; the new box is drawn over a kept band.
        {"the caret's box moves by a row", 10, kBand * kRows, true, 0, kRows - 1},
        {"a scroll and the box", 11, kBand * kRows, true, -kBand, kRows - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceFrame shown = gridFrame(lines, 10, kRows, 0, kBand, kXs);
        SurfaceFrame next = gridFrame(lines, c.nextTop, kRows, 0, kBand, kXs);
        if (c.caretMoves) {
            shown.addMark(boxAt(8, (12 - 10) * kBand, kBand));
            next.addMark(boxAt(8, (13 - c.nextTop) * kBand, kBand));
        }
        ScrollPlan plan;
        ASSERT_TRUE(planScroll(shown, next, kBand, c.height, plan));
        EXPECT_EQ(plan.shift, c.shift);
        EXPECT_EQ(plan.keptRows, c.keptRows);
        EXPECT_EQ(plan.moves.empty(), plan.shift == 0);
        EXPECT_TRUE(planGivesFullRedraw(shown, next, kBand, c.height, plan));
    }
}

TEST(ScrollPlan, RefusesWhatNothingOfTheShownImageCanServe) {
    const std::vector<std::u16string> lines = numberedLines(40);
    constexpr int kBand = 10;
    const SurfaceFrame shown = gridFrame(lines, 10, 8, 0, kBand, kXs);
    struct Case {
        const char* what;
        SurfaceFrame next;
        int band;
        int height;
    };
    SurfaceFrame underMarks;
    underMarks.reset(true);
    underMarks.addMark({.box = true, .x1 = 0, .y1 = 0, .x2 = 50, .y2 = 79});
    underMarks.append(gridFrame(lines, 10, 8, 0, kBand, kXs));
    SurfaceFrame overlapping = gridFrame(lines, 10, 8, 0, kBand - 1, kXs);
    const Case cases[] = {
        {"all of it new", gridFrame(lines, 30, 8, 0, kBand, kXs), kBand, 80},
        {"the same text at other x", gridFrame(lines, 10, 8, 0, kBand, {0, 9, 18, 27, 36, 45}),
         kBand, 80},
        {"every row drawn over a mark told first", underMarks, kBand, 80},
        {"bands that overlap", overlapping, kBand, 80},
        {"no band height", gridFrame(lines, 10, 8, 0, kBand, kXs), 0, 80},
        {"no image", gridFrame(lines, 10, 8, 0, kBand, kXs), kBand, 0},
        {"no rows", gridFrame(lines, 0, 0, 0, kBand, kXs), kBand, 80},
    };
    for (const Case& c : cases) {
        ScrollPlan plan;
        EXPECT_FALSE(planScroll(shown, c.next, c.band, c.height, plan)) << c.what;
    }
}

// Random documents with repeated lines (as a file of zeros has), scrolls of any distance, bands
// cut at either edge, marks anywhere in int's range, some told before the rows, and frames whose
// rows were drawn over by a later partial frame: every plan leaves what a full redraw does.
TEST(ScrollPlan, EveryPlanLeavesWhatAFullRedrawLeaves) {
    std::mt19937 rng(25);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(rng);
    };
    const std::u16string alphabet = u"00ab\u3042";
    int planned = 0;
    int moved = 0;
    for (int round = 0; round < 3000; ++round) {
        const int band = pick(1, 16);
        const int height = pick(1, 14) * band + pick(0, band - 1) + 1;
        std::vector<std::u16string> lines(static_cast<std::size_t>(pick(1, 40)));
        for (auto& line : lines) {
            const int length = pick(0, 4);
            for (int i = 0; i < length; ++i)
                line += alphabet[static_cast<std::size_t>(
                    pick(0, static_cast<int>(alphabet.size()) - 1))];
        }
        std::vector<int> xs = kXs;
        const int rows = height / band + 2;
        const int y0 = -pick(0, band - 1);
        const int top = pick(-2, static_cast<int>(lines.size()));
        SurfaceFrame shown = gridFrame(lines, top, rows, y0, band, xs);
        if (pick(0, 9) == 0) xs[1] += 1;  // a font change: the same text at other places
        const int nextY0 = pick(0, 3) == 0 ? -pick(0, band - 1) : y0;
        SurfaceFrame next =
            gridFrame(lines, top + pick(-rows - 1, rows + 1), rows, nextY0, band, xs);
        const auto addMarks = [&](SurfaceFrame& frame) {
            for (int m = pick(0, 3); m > 0; --m) {
                SurfaceFrame::Mark mark;
                mark.box = pick(0, 1) == 1;
                mark.x1 = pick(0, 60);
                mark.x2 = mark.x1 + pick(0, 20);
                switch (pick(0, 3)) {
                    case 0:  // around a cell
                        mark.y1 = y0 + pick(0, rows) * band;
                        mark.y2 = mark.y1 + band - 1;
                        break;
                    case 1:  // anywhere, even far outside
                        mark.y1 = pick(0, 1) == 0 ? INT_MIN : INT_MAX;
                        mark.y2 = pick(-5, height + 5);
                        break;
                    default:
                        mark.y1 = pick(-band, height + band);
                        mark.y2 = pick(-band, height + band);
                }
                mark.colour = static_cast<Colour>(pick(0, 2));
                frame.addMark(mark);
            }
        };
        addMarks(shown);
        if (pick(0, 4) == 0) {
            // Marks told before some of the rows, which those rows then cover.
            SurfaceFrame early;
            early.reset(true);
            addMarks(early);
            const auto told = next.rows();
            for (const SurfaceFrame::Row& row : told) early.addRow(row.y, row.text, row.xs);
            next = early;
        }
        addMarks(next);
        if (pick(0, 9) == 0 && !shown.rows().empty()) {
            // A partial frame drew one row again after the clear.
            SurfaceFrame later;
            later.reset(false);
            const SurfaceFrame::Row& again = shown.rows()[0];
            later.addRow(again.y, u"zz", xs);
            shown.append(later);
        }
        ScrollPlan plan;
        if (!planScroll(shown, next, band, height, plan)) continue;
        ++planned;
        if (plan.shift != 0) ++moved;
        ASSERT_TRUE(planGivesFullRedraw(shown, next, band, height, plan)) << "round " << round;
    }
    // The cases must reach the planner's work, not only its refusals.
    EXPECT_GT(planned, 500);
    EXPECT_GT(moved, 400);
}

}  // namespace
}  // namespace veldran
