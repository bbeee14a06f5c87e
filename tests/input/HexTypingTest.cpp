// SPDX-License-Identifier: GPL-3.0-or-later

// Hex digits typed on the hex pane: a nibble at a time, one journal entry a byte, the digit held
// visible in its pair, Backspace back a nibble without writing.

#include "input/HexTyping.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/UndoRedo.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "platform/GridText.h"
#include "platform/Utf.h"
#include "platform/VirtualKeys.h"
#include "settings/MenuItems.h"
#include "view/HexLayout.h"

namespace veldran {
namespace {

using fake::SurfaceOp;

struct HexTypingTest : fake::ProgramTest {
    HexTypingTest() {
        std::string bytes;
        for (int i = 0; i < 0x1234; ++i) bytes.push_back(static_cast<char>(i & 0xFF));
        loadWhole(dir.write("a.txt", bytes));
        p().window().resizeClient(73 * 8 + 18, 20 * 16 + 20);
        h.form.menuClick(MenuId::Option, option_item::kHexView);
        clickPair(0x12);
    }
    // A click on the pair of byte `index` of the first screen.
    void clickPair(int index) {
        const HexRowLayout layout{4, 16};
        const int row = index / 16;
        h.form.hexMouseMove(0, 0, static_cast<float>(layout.pairCell(index % 16) * 8 + 3),
                            static_cast<float>(row * 16 + 3));
        h.form.surfaceMouseDown(kButtonLeft, 0, 0, 0);
    }
    // Keys pressed on the hex pane: digits, a-f as themselves, A-F with Shift, '<' Backspace.
    void type(const std::string& keys) {
        for (const char c : keys) {
            if (c == '<')
                h.form.hexKeyDown(vk::kBack, 0);
            else if (c >= 'a' && c <= 'f')
                h.form.hexKeyDown(vk::kLetterA + (c - 'a'), 0);
            else if (c >= 'A' && c <= 'F')
                h.form.hexKeyDown(vk::kLetterA + (c - 'A'), kShiftMask);
            else
                h.form.hexKeyDown(c, 0);
        }
    }
    [[nodiscard]] std::int64_t cursor() {
        return std::int64_t{s().Markers[0].Row} * s().Cols + s().Markers[0].Col;
    }
    [[nodiscard]] std::string hexRow(std::size_t row) {
        return utf16ToUtf8(p().hexPane().surface().lastFrame(SurfaceOp::Kind::Row)[row].text);
    }
    [[nodiscard]] SurfaceOp cursorBox() {
        return p().hexPane().surface().lastFrame(SurfaceOp::Kind::Box).back();
    }
};

TEST_F(HexTypingTest, TwoDigitsWriteOneByteWithOneJournalEntry) {
    ASSERT_EQ(cursor(), 0x12);
    const std::int64_t total = s().ValueDelta;
    const std::int32_t entries = s().UndoStack.Top();
    type("7");
    EXPECT_EQ(s().DataBuffer[0x12], 0x12) << "nothing written yet";
    EXPECT_EQ(s().UndoStack.Top(), entries);
    EXPECT_EQ(cursor(), 0x12);
    // The digit held shows in its pair, the cursor's box on the low digit still to come.
    EXPECT_EQ(hexRow(1).substr(12, 2), "72");
    EXPECT_EQ(std::vector<int>({cursorBox().x1, cursorBox().x2}),
              std::vector<int>({13 * 8, 14 * 8}));
    const GridText text = p().hexPane().surface().screenText();
    EXPECT_EQ(text.caret(), 55 + 13) << "a screen reader's caret on the low digit";
    EXPECT_EQ(text.caretNibble(), 1);
    EXPECT_EQ(text.heldDigit(), 7);
    EXPECT_EQ(text.caretByte(), 0x12) << "the byte as it is";

    type("f");
    EXPECT_EQ(s().DataBuffer[0x12], 0x7F);
    EXPECT_EQ(s().UndoStack.Top(), entries + 1);
    EXPECT_EQ(s().UndoStack.entry(s().UndoStack.Top()).Address, 0x12);
    EXPECT_EQ(s().UndoStack.entry(s().UndoStack.Top()).Value, 0x12);
    EXPECT_EQ(s().ValueDelta, total + 0x7F - 0x12);
    EXPECT_EQ(cursor(), 0x13);
    EXPECT_EQ(hexRow(1).substr(12, 5), "7F 13");
    EXPECT_EQ(std::vector<int>({cursorBox().x1, cursorBox().x2}),
              std::vector<int>({15 * 8, 17 * 8}));

    type("A4c5");  // either letter case
    EXPECT_EQ(s().DataBuffer[0x13], 0xA4);
    EXPECT_EQ(s().DataBuffer[0x14], 0xC5);
    EXPECT_EQ(s().UndoStack.Top(), entries + 3);

    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    EXPECT_EQ(s().DataBuffer[0x12], 0x12);
    EXPECT_EQ(s().DataBuffer[0x13], 0x13);
    EXPECT_EQ(s().DataBuffer[0x14], 0x14);
    EXPECT_EQ(s().ValueDelta, total);
    h.form.menuClick(MenuId::Edit, edit_item::kRedo);
    EXPECT_EQ(s().DataBuffer[0x12], 0x7F);
    EXPECT_EQ(s().DataBuffer[0x13], 0x13);
}

TEST_F(HexTypingTest, BackspaceMovesBackANibbleWithoutWriting) {
    const std::int32_t entries = s().UndoStack.Top();
    type("7<");  // the digit held is dropped: back to the high nibble of the same byte
    EXPECT_EQ(cursor(), 0x12);
    EXPECT_EQ(hexRow(1).substr(12, 2), "12");
    EXPECT_EQ(cursorBox().x2 - cursorBox().x1, 16) << "the whole pair again";
    type("<");  // to the low nibble of the byte before
    EXPECT_EQ(cursor(), 0x11);
    EXPECT_EQ(std::vector<int>({cursorBox().x1, cursorBox().x2}),
              std::vector<int>({10 * 8, 11 * 8}));
    const GridText text = p().hexPane().surface().screenText();
    EXPECT_EQ(text.caret(), 55 + 10);
    EXPECT_EQ(text.caretNibble(), 1);
    EXPECT_EQ(text.heldDigit(), -1) << "no digit typed there yet";
    EXPECT_EQ(s().UndoStack.Top(), entries);
    EXPECT_EQ(s().DataBuffer[0x11], 0x11);
    // A digit there takes the low nibble, keeping the high one, and moves on.
    type("9");
    EXPECT_EQ(s().DataBuffer[0x11], 0x19);
    EXPECT_EQ(cursor(), 0x12);
    EXPECT_EQ(s().UndoStack.Top(), entries + 1);
    // At the first byte there is nothing before.
    clickPair(0);
    type("<<");
    EXPECT_EQ(cursor(), 0);
    EXPECT_EQ(s().UndoStack.Top(), entries + 1);
}

TEST_F(HexTypingTest, OnlyHexDigitsTypeNibbles) {
    struct Key {
        int code;
        int shift;
        int digit;  // -1: not a digit
    };
    const Key keys[] = {
        {'0', 0, 0},
        {'9', 0, 9},
        {'A', 0, 10},
        {'F', kShiftMask, 15},
        {vk::kNumpad0 + 3, 0, 3},
        {'G', 0, -1},
        {'1', kShiftMask, -1},  // "!"
        {'A', kCtrlMask, -1},
        {'1', kAltMask, -1},
        {vk::kSpace, 0, -1},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.code);
        clickPair(0x20);
        const std::uint8_t before = s().DataBuffer[0x20];
        h.form.hexKeyDown(k.code, k.shift);
        h.form.hexKeyDown('0', 0);
        EXPECT_EQ(s().DataBuffer[0x20], k.digit < 0 ? before : k.digit << 4);
        if (k.digit >= 0) s().DataBuffer[0x20] = before;
    }
}

// Anything else done with a digit held writes it, with the byte's own low nibble: what the pair
// showed is what the byte holds. Shift, pressed for a capital, is not anything else.
TEST_F(HexTypingTest, ADigitHeldIsWrittenByWhatComesNext) {
    const std::pair<const char*, std::function<void(fake::ProgramTest&)>> nexts[] = {
        {"a click elsewhere",
         [](fake::ProgramTest& t) {
             t.h.form.hexMouseMove(0, 0, 6 * 8, 5 * 16);
             t.h.form.surfaceMouseDown(kButtonLeft, 0, 0, 0);
         }},
        {"a movement key", [](fake::ProgramTest& t) { t.h.form.hexKeyDown(vk::kDown, 0); }},
        {"a key in the grid", [](fake::ProgramTest& t) { t.h.form.surfaceKeyDown(vk::kLeft, 0); }},
        {"a menu command",
         [](fake::ProgramTest& t) { t.h.form.menuClick(MenuId::Edit, edit_item::kClearMarkers); }},
        {"the focus leaving the pane", [](fake::ProgramTest& t) { t.h.form.hexFocusOut(); }},
    };
    for (const auto& [what, next] : nexts) {
        SCOPED_TRACE(what);
        clickPair(0x12);
        s().DataBuffer[0x12] = 0x12;
        const std::int32_t entries = s().UndoStack.Top();
        type("9");
        h.form.hexKeyDown(vk::kShift, kShiftMask);
        EXPECT_EQ(s().DataBuffer[0x12], 0x12);
        next(*this);
        EXPECT_EQ(s().DataBuffer[0x12], 0x92);
        EXPECT_EQ(s().UndoStack.Top(), entries + 1);
        EXPECT_EQ(hexRow(1).substr(12, 2), "92") << "drawn again";
    }
}

TEST_F(HexTypingTest, ATypedDigitUndoneLikeAnyEdit) {
    type("9");
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    EXPECT_EQ(s().DataBuffer[0x12], 0x12) << "written with its low nibble, then undone";
    EXPECT_EQ(hexRow(1).substr(12, 2), "12");
}

TEST_F(HexTypingTest, WithDirectInputOnKeysWriteTheirCodesInThisPaneToo) {
    h.form.menuClick(MenuId::Option, option_item::kDirectInput);
    EXPECT_TRUE(p().hexPane().surface().takesEveryKey);
    h.form.hexKeyDown('7', 0);
    EXPECT_EQ(s().DataBuffer[0x12], 0x12);
    h.form.surfaceKeyUp('7', 0);  // the pane's releases are the grid's
    EXPECT_EQ(s().DataBuffer[0x12], '7');
    EXPECT_EQ(cursor(), 0x13);
}

TEST_F(HexTypingTest, PastTheLastByteNothingIsWrittenAndWithoutACursorTheTopRowTakesIt) {
    h.form.hexKeyDown(vk::kEnd, kCtrlMask);  // the last byte, 0x1233
    type("55");
    EXPECT_EQ(s().DataBuffer[0x1233], 0x55);
    EXPECT_EQ(cursor(), 0x1234) << "past the end, as direct input leaves it";
    const std::int32_t entries = s().UndoStack.Top();
    type("66");
    EXPECT_EQ(s().UndoStack.Top(), entries);
    EXPECT_EQ(s().LastIndex(), 0x1233);

    h.form.menuClick(MenuId::Edit, edit_item::kClearMarkers);
    p().slider().setValue(2);
    type("8");
    EXPECT_TRUE(s().Markers[0].Active);
    EXPECT_EQ(cursor(), 0x20);
    type("8");
    EXPECT_EQ(s().DataBuffer[0x20], 0x88);
}

}  // namespace
}  // namespace veldran
