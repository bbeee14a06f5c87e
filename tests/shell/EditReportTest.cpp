// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/EditReport.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/Markers.h"
#include "fake/ProgramTest.h"
#include "platform/VirtualKeys.h"
#include "settings/MenuItems.h"

namespace veldran {
namespace {

// A buffer of 1000 zero bytes with the cursor on byte 0x26 (38), moved there by a key, so that
// panels 9, 11 and 12 read the cursor.
struct EditReport : fake::ProgramTest {
    EditReport() {
        (void)s().DataBuffer.recreate(1000);
        moveMarkerTo(s(), 0, 37);
        s().Markers[0].Active = true;
        h.form.surfaceKeyDown(vk::kRight, 0);
        p().window().announcements.clear();
    }
    [[nodiscard]] std::vector<std::string> readout() {
        return {p().statusBar().panelText(9), p().statusBar().panelText(11),
                p().statusBar().panelText(12)};
    }
};

// Each tool that writes at the cursor: the readout shows the cursor's byte as it now is, and a
// screen reader hears where the bytes went, what they are (or how many) and the value total;
// undoing and redoing them is heard the same way.
struct ToolCase {
    const char* name;
    void (*edit)(EditReport&);
    const char* heard;
    std::vector<std::string> readout;  // the cursor's byte afterwards
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

struct EditTools : EditReport, ::testing::WithParamInterface<ToolCase> {};

TEST_P(EditTools, AreHeardAndTheReadoutFollowsTheCursor) {
    const ToolCase& c = GetParam();
    c.edit(*this);
    ASSERT_EQ(p().window().announcements, std::vector<std::string>{c.heard});
    EXPECT_EQ(readout(), c.readout);
    p().window().announcements.clear();
    while (!s().UndoStack.isEmpty()) h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    ASSERT_FALSE(p().window().announcements.empty());
    EXPECT_EQ(p().window().announcements.back(), "&H26 に 00 を書き込み、Value:unchanged");
    EXPECT_EQ(readout()[1], "&H0");
    p().window().announcements.clear();
    h.form.menuClick(MenuId::Edit, edit_item::kRedo);
    ASSERT_EQ(p().window().announcements.size(), 1u);
    EXPECT_TRUE(p().window().announcements[0].starts_with("&H26 に "));
    if (s().RedoStack.isEmpty()) {
        EXPECT_EQ(readout(), c.readout) << "all redone";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, EditTools,
    ::testing::Values(
        ToolCase{"EntryDialogByReturn",
                 [](EditReport& fixture) {
                     fixture.p().dialogs().inputAnswers.push_back("&H4241");
                     fixture.h.form.surfaceKeyDown(vk::kReturn, 0);
                 },
                 "&H26 に 41 42 を書き込み、Value:+131",
                 {"26", "&H41", "65"}},
        ToolCase{"DirectInputWhichMovesTheCursorOn",
                 [](EditReport& fixture) {
                     fixture.h.form.menuClick(MenuId::Option, option_item::kDirectInput);
                     fixture.h.form.surfaceKeyDown(0x43, 0);
                     fixture.h.form.surfaceKeyUp(0x43, 0);
                     fixture.h.form.menuClick(MenuId::Option, option_item::kDirectInput);
                 },
                 "&H26 に 43 を書き込み、Value:+67",
                 {"27", "&H0", "0"}},
        ToolCase{"PasteOfTheClipboard",
                 [](EditReport& fixture) {
                     fixture.p().clipboard().setText("xyz");
                     fixture.h.form.menuClick(MenuId::Edit, edit_item::kPasteClipboard);
                 },
                 "&H26 に 78 79 7A を書き込み、Value:+363",
                 {"26", "&H78", "120"}},
        ToolCase{"ALongPasteIsToldByItsCount",
                 [](EditReport& fixture) {
                     fixture.p().clipboard().setText(std::string(20, 'A'));
                     fixture.h.form.menuClick(MenuId::Edit, edit_item::kPasteClipboard);
                 },
                 "&H26 から 20 バイトを書き込み、Value:+1300",
                 {"26", "&H41", "65"}},
        ToolCase{"HexadecimalPaste",
                 [](EditReport& fixture) {
                     fixture.p().clipboard().setText("0a ff");
                     fixture.h.form.menuClick(MenuId::Edit, edit_item::kPasteClipboardHex);
                 },
                 "&H26 に 0A FF を書き込み、Value:+265",
                 {"26", "&HA", "10"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The pointer's readout stays the pointer's after an edit elsewhere, as it always did; a command
// that writes nothing is not heard.
TEST_F(EditReport, AnEditAwayFromTheCursorLeavesThePointersReadoutAndNothingWrittenIsNotHeard) {
    h.form.surfaceMouseMove(0, 0, 8 * 3 + 2, 16 * 4 + 2);  // byte 4 x 16 + 3 = 67
    ASSERT_EQ(readout()[0], "43");
    p().dialogs().inputAnswers.push_back("7");
    h.form.surfaceMouseDown(kButtonRight, 0, 8 * 3 + 2, 16 * 4 + 2);
    EXPECT_EQ(p().window().announcements,
              std::vector<std::string>{"&H43 に 07 を書き込み、Value:+7"});
    EXPECT_EQ(readout(), (std::vector<std::string>{"43", "&H0", "0"}));
    p().window().announcements.clear();
    h.form.surfaceKeyDown(vk::kRight, 0);
    h.form.menuClick(MenuId::Edit, edit_item::kCopyStock);
    p().clipboard().setText("zz");
    h.form.menuClick(MenuId::Edit, edit_item::kPasteClipboardHex);  // not pairs: a beep
    EXPECT_TRUE(p().window().announcements.empty());
}

}  // namespace
}  // namespace veldran
