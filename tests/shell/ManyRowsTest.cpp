// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "core/Markers.h"
#include "fake/ProgramTest.h"
#include "platform/VirtualKeys.h"
#include "shell/MenuTree.h"
#include "view/GridLayout.h"

namespace veldran {
namespace {

// One byte a row over 3 GiB and 16 bytes, 20 whole rows: more rows than an int holds, so the
// top row, the slider and panel 10 go past 2^31. The buffer's pages cost nothing until touched.
struct ManyRowsTest : fake::ProgramTest {
    static constexpr std::int64_t kSize = (std::int64_t{3} << 30) + 16;
    static constexpr std::int64_t kMax = kSize - 1 - 20 + 1;  // the slider's maximum
    ManyRowsTest() : ProgramTest({1, 20}) {
        if (!s().DataBuffer.recreate(kSize)) return;
        Form_Resize(s(), p());
    }
    void SetUp() override {
        if (s().DataBuffer.size() != kSize) GTEST_SKIP() << "no 3 GiB of address space here";
    }
    void menu(MenuId id, int item, const std::string& answer) {
        p().dialogs().inputAnswers.push_back(answer);
        h.form.menuClick(id, item);
    }
    void expectTop(std::int64_t top) {
        EXPECT_EQ(s().TopRow, top);
        EXPECT_EQ(p().slider().value(), top);
        EXPECT_EQ(p().statusBar().panelText(10), std::to_string(top) + "/1");
    }
};

TEST_F(ManyRowsTest, GoToSearchPagesAndTheSliderReachEveryRow) {
    ASSERT_EQ(s().Cols, 1);
    EXPECT_EQ(p().slider().max(), kMax);
    ASSERT_GT(kMax, INT_MAX);

    // A go-to and a match put their row in the middle, as anywhere else.
    const std::int64_t far = (std::int64_t{1} << 31) + 1000;
    menu(MenuId::Find, find_item::kGoToAddress, std::to_string(far));
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), far);
    expectTop(far - 10);
    const std::int64_t match = (std::int64_t{5} << 29) + 77;  // 2.5 GiB in
    s().DataBuffer[static_cast<std::size_t>(match)] = 'Q';
    s().DataBuffer[static_cast<std::size_t>(match) + 1] = 'R';
    menu(MenuId::Find, find_item::kFind, "QR");
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), match);
    EXPECT_EQ(markerIndex(s(), s().Markers[1]), match + 1);
    expectTop(match - 10);

    // A page down moves the view by exactly the whole rows shown.
    h.form.surfaceKeyDown(vk::kPageDown, 0);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), match + 20);
    expectTop(match + 1);

    // The thumb at either end: the last byte is on the last row shown, then the first again.
    p().slider().dragTo(kMax);
    expectTop(kMax);
    EXPECT_EQ(s().RowText[19].size(), 1u);
    EXPECT_TRUE(s().RowText[20].empty());
    p().slider().dragTo(0);
    expectTop(0);

    // The last byte's row is clamped to the slider's end, as a match near the end is anywhere.
    menu(MenuId::Find, find_item::kGoToAddress, "&HC000000F");
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), kSize - 1);
    expectTop(kMax);
}

}  // namespace
}  // namespace veldran
