// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/GridLayout.h"

#include <gtest/gtest.h>

#include "fake/Harness.h"
#include "fake/TestState.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

using fake::Harness;

// The client width for a grid of cols cells of the fake's 8 pixels.
int clientWidthFor(int cols) {
    return cols * 8 + 18;
}

struct LayoutTest : ::testing::Test {
    LayoutTest() {
        h.platform.window().resizeToGrid(16, 20);
        h.form.Form_Load();
    }
    EditorState& s() { return h.state(); }
    fake::FakePlatform& p() { return h.platform; }
    Harness h;
};

TEST_F(LayoutTest, StartUpFitsTheGridToTheWindow) {
    EXPECT_EQ(s().CellWidth, 8);
    EXPECT_EQ(s().CellHeight, 16);
    EXPECT_EQ(s().Cols, 16);
    EXPECT_EQ(s().Rows, 20);
    EXPECT_EQ(s().LastIndex(), 320);
    EXPECT_EQ(p().surface().width(), 128);
    EXPECT_EQ(p().surface().height(), 320);
    EXPECT_EQ(p().slider().left, clientWidthFor(16) - 18);
    EXPECT_EQ(p().slider().height, 320);
    EXPECT_EQ(p().slider().largeChange(), 20);
    EXPECT_EQ(p().statusBar().panelText(10), "0/16");
}

TEST_F(LayoutTest, WiderWindowKeepsMarkersOnTheirBytes) {
    s().Markers[0] = {5, 2, kCursorColour, true};           // byte 37
    s().Markers[1] = {15, 19, kSelectionEndColour, false};  // byte 319, inactive
    p().window().resizeToGrid(20, 20);
    EXPECT_EQ(s().Cols, 20);
    EXPECT_EQ(std::make_pair(s().Markers[0].Col, s().Markers[0].Row),
              std::make_pair(17, std::int64_t{1}));
    EXPECT_EQ(std::make_pair(s().Markers[1].Col, s().Markers[1].Row),
              std::make_pair(19, std::int64_t{15}));
    EXPECT_EQ(p().statusBar().panelText(10), "0/20");
}

TEST_F(LayoutTest, EmptyAreaChangesNothing) {
    s().Markers[0] = {5, 2, kCursorColour, true};
    p().slider().setValue(1);
    const int clears = p().surface().clearCount();
    for (auto [w, hgt] : {std::pair{18, 300}, std::pair{300, 20}, std::pair{10, 10}}) {
        p().window().resizeClient(w, hgt);
        EXPECT_EQ(s().Cols, 16);
        EXPECT_EQ(s().Rows, 20);
        EXPECT_EQ(s().Markers[0].Col, 5);
        EXPECT_EQ(s().Markers[0].Row, 2);
        EXPECT_EQ(p().slider().value(), 1);
        EXPECT_EQ(p().surface().width(), 128);
    }
    EXPECT_EQ(p().surface().clearCount(), clears);
}

TEST_F(LayoutTest, AreaSmallerThanOneCellStillHasOneColumn) {
    p().window().resizeClient(18 + 3, 20 + 5);
    EXPECT_EQ(s().Cols, 1);
    EXPECT_EQ(s().Rows, 0);
    EXPECT_EQ(p().slider().max(), 321);  // the 321 bytes one to a row, none of them whole
    EXPECT_EQ(p().statusBar().panelText(10), "0/1");
}

TEST(SliderMaximumTest, FollowsTheBufferAndGrid) {
    struct Case {
        std::size_t bytes;
        std::int32_t cols, rows, maximum;
    };
    for (const Case& c : {Case{100, 16, 20, 1}, Case{10000, 16, 20, 605}, Case{321, 16, 20, 1},
                          Case{337, 16, 20, 2}}) {
        const EditorState s = fake::makeZeroState(c.bytes, c.cols, c.rows);
        EXPECT_EQ(sliderMaximum(s), c.maximum) << c.bytes << " bytes";
    }
}

TEST_F(LayoutTest, ResizeKeepsTheScrollPositionThatStillFits) {
    (void)s().DataBuffer.resize(10000);
    p().window().resizeToGrid(16, 21);
    ASSERT_EQ(p().slider().max(), 604);
    p().slider().setValue(300);
    ASSERT_EQ(s().TopRow, 300);
    p().window().resizeToGrid(16, 20);
    EXPECT_EQ(p().slider().max(), 605);
    EXPECT_EQ(s().TopRow, 300);
    // A maximum below the value clamps it, and the change event moves TopRow along.
    p().window().resizeToGrid(40, 20);
    EXPECT_EQ(p().slider().max(), 9999 / 40 - 20 + 1);
    EXPECT_EQ(s().TopRow, p().slider().value());
    EXPECT_EQ(s().TopRow, 230);
    EXPECT_EQ(p().statusBar().panelText(10), "230/40");
}

TEST_F(LayoutTest, SliderEventsScrollTheGrid) {
    (void)s().DataBuffer.resize(10000);
    h.form.resized();
    for (int i = 0; i < 16; ++i) s().DataBuffer[16 * 7 + i] = 'A' + i;
    p().slider().dragTo(7);
    EXPECT_EQ(s().TopRow, 7);
    EXPECT_EQ(p().surface().lastFrame(fake::SurfaceOp::Kind::Row)[0].text.substr(0, 3), u"ABC");
    EXPECT_EQ(p().statusBar().panelText(10), "7/16");
}

TEST_F(LayoutTest, FontCommandRemeasuresWithoutTouchingTheSlider) {
    (void)s().DataBuffer.resize(10000);
    h.form.resized();
    s().Markers[0] = {5, 2, kCursorColour, true};
    const std::int64_t maximum = p().slider().max();
    p().surface().metricsByFamily["Wide"] = {16.4, 24.5};
    FontStyle wide{"Wide", 12, true};
    p().dialogs().fontAnswers.push_back(wide);
    h.form.menuClick(MenuId::Edit, edit_item::kFont);
    EXPECT_EQ(p().surface().font(), wide);
    EXPECT_EQ(s().CellWidth, 16);
    EXPECT_EQ(s().CellHeight, 24);  // 24.5 rounds to the even neighbour
    EXPECT_EQ(s().Cols, 8);
    EXPECT_EQ(s().Rows, 13);
    EXPECT_EQ(p().slider().max(), maximum);
    EXPECT_EQ(p().statusBar().panelText(10), "0/16");
    EXPECT_EQ(s().Markers[0].Col, 5);  // not remapped
    EXPECT_EQ(p().surface().width(), 128);
}

TEST_F(LayoutTest, CancelledFontDialogChangesNothing) {
    const FontStyle before = p().surface().font();
    p().dialogs().fontAnswers.push_back(std::nullopt);
    const int clears = p().surface().clearCount();
    h.form.menuClick(MenuId::Edit, edit_item::kFont);
    EXPECT_EQ(p().surface().font(), before);
    EXPECT_EQ(s().Cols, 16);
    EXPECT_EQ(p().surface().clearCount(), clears + 1);  // the menu still redraws
}

}  // namespace
}  // namespace veldran
