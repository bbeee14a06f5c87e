// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/MouseEntry.h"

#include <gtest/gtest.h>

#include <ostream>

#include "fake/ProgramTest.h"
#include "fake/TestState.h"

namespace veldran {
namespace {

// A window of 16 columns and 20 rows of 8 x 16 pixel cells over a 321-byte zero buffer.
struct MouseTest : fake::ProgramTest {
    // Moves the pointer to byte `index` of the visible grid and presses a button there.
    void clickByte(std::int64_t index, int button, int shift = 0) {
        const float x = static_cast<float>(index % 16) * 8 + 3;
        const std::int64_t row = index / 16 - s().TopRow;
        const float y = static_cast<float>(row) * 16 + 5;
        h.form.surfaceMouseMove(0, 0, x, y);
        h.form.surfaceMouseDown(button, shift, x, y);
    }
    std::vector<std::uint8_t> bytes(std::size_t from, std::size_t count) {
        auto all = fake::bufferBytes(s());
        return {all.begin() + static_cast<std::ptrdiff_t>(from),
                all.begin() + static_cast<std::ptrdiff_t>(from + count)};
    }
};

struct EntryCase {
    const char* answer;
    std::vector<std::uint8_t> written;  // at p = 40 onwards; empty with `beeps` means nothing
    bool beeps = false;
};

void PrintTo(const EntryCase& c, std::ostream* os) {
    *os << '"' << c.answer << '"' << (c.beeps ? " (beeps)" : "");
}

class EntryAnswerTest : public MouseTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryAnswerTest, WritesNumbersAndTexts) {
    const EntryCase& c = GetParam();
    s().DataBuffer[44] = 0x99;  // shows where writing stopped
    p().dialogs().inputAnswers.push_back(c.answer);
    const int clears = p().surface().clearCount();
    clickByte(40, kButtonRight);
    EXPECT_EQ(p().beep().count, c.beeps ? 1 : 0);
    std::vector<std::uint8_t> expected = c.written;
    expected.resize(5, 0);
    if (c.written.size() <= 4) expected[4] = 0x99;
    EXPECT_EQ(bytes(40, 5), expected);
    EXPECT_EQ(s().UndoStack.Top() + 1, static_cast<std::int32_t>(c.written.size()));
    EXPECT_EQ(p().surface().clearCount(), clears + 1);  // redrawn, also after the beep
}

INSTANTIATE_TEST_SUITE_P(
    Answers, EntryAnswerTest,
    ::testing::Values(EntryCase{"65", {0x41}}, EntryCase{"1234", {0xD2, 0x04}},
                      EntryCase{"&H123456", {0x56, 0x34, 0x12}}, EntryCase{"12abc", {0x0C}},
                      EntryCase{"abc", {0x61, 0x62, 0x63}}, EntryCase{"00", {0x30, 0x30}},
                      EntryCase{"0", {0x00}}, EntryCase{"-5", {}, true},
                      EntryCase{"&HFFFF", {}, true}, EntryCase{"&HFF", {0xFF}},
                      EntryCase{"&O17", {0x0F}}, EntryCase{"&o777", {0xFF, 0x01}},
                      EntryCase{"1.5", {0x02}}, EntryCase{"2.5", {0x02}},
                      EntryCase{"1E3", {0xE8, 0x03}}, EntryCase{"1D2", {0x64}},
                      EntryCase{" 1 2 ", {0x0C}}, EntryCase{"99999999999", {}, true},
                      EntryCase{"16777215", {0xFF, 0xFF, 0xFF}}, EntryCase{"16777216", {}, true},
                      EntryCase{"256", {0x00, 0x01}}, EntryCase{"0.4", {0x30, 0x2E, 0x34}},
                      EntryCase{"日本", {0x93, 0xFA, 0x96, 0x7B}},
                      EntryCase{"x\xF0\x9F\x98\x80y", {'x', '?', 'y'}}));

TEST_F(MouseTest, ADecimalThatUnderflowsIsWrittenAsText) {
    // It reads as about 0, as "1E-400" does, so it is not a number out of range.
    p().dialogs().inputAnswers.push_back("0." + std::string(400, '0') + "1");
    clickByte(0, kButtonRight);
    EXPECT_EQ(p().beep().count, 0);
    EXPECT_EQ(bytes(0, 3), (std::vector<std::uint8_t>{'0', '.', '0'}));
    EXPECT_EQ(s().DataBuffer[320], '0');  // the rest is cut at the end of the buffer
}

TEST_F(MouseTest, CancelledOrEmptyAnswerWritesNothingAndDoesNotRedraw) {
    p().dialogs().inputAnswers.push_back("");
    const int clears = p().surface().clearCount();
    clickByte(7, kButtonRight);
    EXPECT_TRUE(s().UndoStack.isEmpty());
    EXPECT_EQ(p().surface().clearCount(), clears);
}

TEST_F(MouseTest, DialogShowsTheCurrentByteAndAcceptingItJournalsIt) {
    s().DataBuffer[9] = 0x41;
    p().dialogs().inputAnswers.push_back("65");
    clickByte(9, kButtonRight);
    ASSERT_EQ(p().dialogs().prompts.size(), 1u);
    const auto& prompt = p().dialogs().prompts[0];
    EXPECT_EQ(prompt.prompt, "正の数値以外の時は文字として認識されます");
    EXPECT_EQ(prompt.title, "データ入力");
    EXPECT_EQ(prompt.defaultAnswer, "65");
    EXPECT_EQ(s().DataBuffer[9], 0x41);
    EXPECT_EQ(s().UndoStack.Top(), 0);
}

TEST_F(MouseTest, WritesUnderThePointerNotAtTheCursor) {
    s().Markers[0] = {0, 0, kCursorColour, true};
    s().DataBuffer[20] = 3;
    s().DataBuffer[21] = 4;
    p().dialogs().inputAnswers.push_back("256");
    clickByte(20, kButtonRight);
    EXPECT_EQ(bytes(20, 2), (std::vector<std::uint8_t>{0x00, 0x01}));
    EXPECT_EQ(s().ValueDelta, (0 - 3) + (1 - 4));
    EXPECT_EQ(s().UndoStack.Top(), 1);
}

TEST_F(MouseTest, EntryReachingPastTheEndWritesWhatFits) {
    ASSERT_EQ(s().LastIndex(), 320);
    p().dialogs().inputAnswers.push_back("&H123456");
    clickByte(319, kButtonRight);
    EXPECT_EQ(bytes(319, 2), (std::vector<std::uint8_t>{0x56, 0x34}));
    p().dialogs().inputAnswers.push_back("日本");
    clickByte(320, kButtonRight);
    EXPECT_EQ(s().DataBuffer[320], 0x93);
    EXPECT_EQ(s().UndoStack.Top(), 2);
}

TEST_F(MouseTest, ButtonsAndModifiers) {
    struct Case {
        int button, shift;
        bool cursorMoves, endMoves;
    };
    const Case cases[] = {
        {kButtonLeft, 0, true, false},
        {kButtonLeft, kShiftMask, false, true},
        {kButtonLeft, kShiftMask | kCtrlMask, true, false},
        {kButtonLeft, kCtrlMask, true, false},
        {kButtonLeft, kAltMask, true, false},
        {8, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.button) + "/" + std::to_string(c.shift));
        s().Markers[0] = {0, 0, kCursorColour, true};
        s().Markers[1] = {1, 0, kSelectionEndColour, true};
        const int clears = p().surface().clearCount();
        clickByte(37, c.button, c.shift);
        EXPECT_EQ(s().Markers[0].Col == 5 && s().Markers[0].Row == 2, c.cursorMoves);
        EXPECT_EQ(s().Markers[1].Col == 5 && s().Markers[1].Row == 2, c.endMoves);
        EXPECT_TRUE(s().Markers[0].Active);
        EXPECT_TRUE(s().Markers[1].Active);
        EXPECT_EQ(p().surface().clearCount(), clears + 1);
    }
    clickByte(50, kButtonMiddle);
    EXPECT_FALSE(s().Markers[0].Active);
    EXPECT_FALSE(s().Markers[1].Active);
    EXPECT_TRUE(p().dialogs().prompts.empty());
}

TEST_F(MouseTest, ShiftClickWithoutCursorLeavesNoSelection) {
    clickByte(37, kButtonLeft, kShiftMask);
    EXPECT_FALSE(s().Markers[1].Active);
    EXPECT_TRUE(p().surface().lastFrame(fake::SurfaceOp::Kind::Line).empty());
    EXPECT_TRUE(p().surface().lastFrame(fake::SurfaceOp::Kind::Box).empty());
}

TEST_F(MouseTest, ClicksWhereNoByteLiesDoNothing) {
    (void)s().DataBuffer.resize(40);
    h.form.resized();
    const int clears = p().surface().clearCount();
    for (int button : {kButtonLeft, kButtonRight, kButtonMiddle}) clickByte(45, button);
    h.form.surfaceMouseMove(1, 0, -30, 5);  // dragged out to the left
    h.form.surfaceMouseDown(kButtonRight, 0, -30, 5);
    EXPECT_EQ(p().surface().clearCount(), clears);
    EXPECT_TRUE(p().dialogs().prompts.empty());
    EXPECT_FALSE(s().Markers[0].Active);
}

TEST_F(MouseTest, DoubleClickEndsWithNoMarkers) {
    clickByte(12, kButtonLeft);  // the press of the double click
    ASSERT_TRUE(s().Markers[0].Active);
    h.form.surfaceDoubleClick();
    EXPECT_FALSE(s().Markers[0].Active);
    EXPECT_FALSE(s().Markers[1].Active);
}

}  // namespace
}  // namespace veldran
