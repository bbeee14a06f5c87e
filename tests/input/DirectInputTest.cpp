// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/DirectInput.h"

#include <gtest/gtest.h>

#include "core/Markers.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

struct DirectInputTest : fake::ProgramTest {
    void toggle(int item) { h.form.menuClick(MenuId::Option, item); }
};

TEST_F(DirectInputTest, ReleasedKeysAreWrittenAtTheCursor) {
    toggle(option_item::kDirectInput);
    placeMatch(s(), 0, 1);
    h.form.surfaceKeyUp(0x48, 0);  // H
    h.form.surfaceKeyUp(0x49, 0);  // I
    EXPECT_EQ(s().DataBuffer[0], 0x48);
    EXPECT_EQ(s().DataBuffer[1], 0x49);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 2);
    EXPECT_EQ(s().UndoStack.Top(), 1);
}

TEST_F(DirectInputTest, CursorWrapsAtTheRowEndAndTheViewStays) {
    toggle(option_item::kDirectInput);
    s().Markers[0] = {15, 3, kCursorColour, true};
    h.form.surfaceKeyUp(0x10, kShiftMask);  // the Shift key itself
    EXPECT_EQ(s().DataBuffer[63], 0x10);
    EXPECT_EQ(std::make_pair(s().Markers[0].Col, s().Markers[0].Row),
              std::make_pair(0, std::int64_t{4}));
    EXPECT_EQ(s().TopRow, 0);
}

TEST_F(DirectInputTest, OffNothingIsWritten) {
    placeMatch(s(), 0, 1);
    h.form.surfaceKeyUp(0x41, 0);
    toggle(option_item::kDirectInput);
    toggle(option_item::kDirectInput);
    h.form.surfaceKeyUp(0x41, 0);
    EXPECT_EQ(s().DataBuffer[0], 0);
    EXPECT_TRUE(s().UndoStack.isEmpty());
}

TEST_F(DirectInputTest, TheSliderIsGatedByTheKanaItem) {
    placeMatch(s(), 5, 1);
    toggle(option_item::kKana);
    h.form.surfaceKeyUp(0x41, 0);  // the surface still needs direct input
    h.form.sliderKeyUp(0x42, 0);   // the slider takes it
    EXPECT_EQ(s().DataBuffer[5], 0x42);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 6);
    toggle(option_item::kKana);
    toggle(option_item::kDirectInput);
    h.form.sliderKeyUp(0x43, 0);
    EXPECT_EQ(s().DataBuffer[6], 0);
}

TEST_F(DirectInputTest, ShortcutReleasesAreWrittenLikeOtherKeys) {
    toggle(option_item::kDirectInput);
    placeMatch(s(), 10, 1);
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);  // the shortcut's command, on the press
    h.form.surfaceKeyUp(0x5A, kCtrlMask);              // then Z and Ctrl come up
    h.form.surfaceKeyUp(0x11, 0);
    EXPECT_EQ(s().DataBuffer[10], 0x5A);
    EXPECT_EQ(s().DataBuffer[11], 0x11);
    EXPECT_EQ(h.platform.messageBox().shown.size(), 1u);
}

TEST_F(DirectInputTest, NoCursorOrACursorPastTheEndWritesNothing) {
    toggle(option_item::kDirectInput);
    const int clears = h.platform.surface().clearCount();
    h.form.surfaceKeyUp(0x41, 0);
    EXPECT_EQ(h.platform.surface().clearCount(), clears);
    placeMatch(s(), s().LastIndex(), 1);
    h.form.surfaceKeyUp(0x41, 0);
    EXPECT_EQ(s().DataBuffer[s().LastIndex()], 0x41);
    const std::int64_t pastEnd = markerIndex(s(), s().Markers[0]);
    EXPECT_EQ(pastEnd, s().LastIndex() + 1);
    h.form.surfaceKeyUp(0x42, 0);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), pastEnd);
    EXPECT_EQ(s().UndoStack.Top(), 0);
}

}  // namespace
}  // namespace veldran
