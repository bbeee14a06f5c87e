// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/KeyboardCaret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>

#include "core/Markers.h"
#include "fake/ProgramTest.h"
#include "shell/MenuTree.h"
#include "view/GridLayout.h"

namespace veldran {
namespace {

using namespace vk;

// A window of 16 columns and 20 whole rows of 8 x 16 pixel cells.
struct CaretTest : fake::ProgramTest {
    explicit CaretTest(std::size_t size = 1000) {
        (void)s().DataBuffer.recreate(size);
        Form_Resize(s(), h.platform);
    }
    void place(int marker, std::optional<std::int64_t> at) {
        Marker& m = s().Markers[static_cast<std::size_t>(marker)];
        m.Active = at.has_value();
        if (at) moveMarkerTo(s(), marker, *at);
    }
    std::optional<std::int64_t> at(int marker) {
        const Marker& m = s().Markers[static_cast<std::size_t>(marker)];
        if (!m.Active) return std::nullopt;
        return markerIndex(s(), m);
    }
};

struct MoveCase {
    const char* name;
    int key;
    int shift;
    std::optional<std::int64_t> cursor, end;  // before
    std::int32_t top;                         // TopRow before
    std::optional<std::int64_t> cursorAfter, endAfter;
    std::int32_t topAfter;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class CaretMoves : public CaretTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(CaretMoves, MoveTheMarkersAndTheViewFollows) {
    const MoveCase& c = GetParam();
    h.platform.slider().setValue(c.top);
    ASSERT_EQ(s().TopRow, c.top);
    place(0, c.cursor);
    place(1, c.end);
    h.form.surfaceKeyDown(c.key, c.shift);
    EXPECT_EQ(at(0), c.cursorAfter);
    EXPECT_EQ(at(1), c.endAfter);
    EXPECT_EQ(s().TopRow, c.topAfter);
    EXPECT_EQ(h.platform.statusBar().panelText(10), std::to_string(c.topAfter) + "/16");
    EXPECT_EQ(h.platform.slider().value(), c.topAfter);
}

constexpr int kNone = 0, kShift = kShiftMask, kCtrl = kCtrlMask;
constexpr std::nullopt_t no = std::nullopt;

INSTANTIATE_TEST_SUITE_P(
    Keys, CaretMoves,
    ::testing::Values(
        MoveCase{"RightByOne", kRight, kNone, 5, no, 0, 6, no, 0},
        MoveCase{"LeftStopsAtTheFirstByte", kLeft, kNone, 0, no, 0, 0, no, 0},
        MoveCase{"DownByARow", kDown, kNone, 5, no, 0, 21, no, 0},
        MoveCase{"UpFromTheTopRowStopsAtZero", kUp, kNone, 5, no, 0, 0, no, 0},
        MoveCase{"PageDownScrollsByTheFewestRows", kPageDown, kNone, 5, no, 0, 325, no, 1},
        MoveCase{"PageUpScrollsBack", kPageUp, kNone, 325, no, 1, 5, no, 0},
        MoveCase{"HomeToTheRowsFirstByte", kHome, kNone, 21, no, 0, 16, no, 0},
        MoveCase{"EndToTheRowsLastByte", kEnd, kNone, 21, no, 0, 31, no, 0},
        MoveCase{"EndOfTheLastRowStopsAtTheLastByte", kEnd, kNone, 992, no, 43, 999, no, 43},
        MoveCase{"CtrlHomeToByteZero", kHome, kCtrl, 500, no, 20, 0, no, 0},
        MoveCase{"CtrlEndToTheLastByte", kEnd, kCtrl, 0, no, 0, 999, no, 43},
        MoveCase{"DownPastTheEndStopsAtTheLastByte", kDown, kNone, 990, no, 43, 999, no, 43},
        MoveCase{"AMoveKeepsTheSelectionEnd", kRight, kNone, 5, 40, 0, 6, 40, 0},
        // With no cursor a key acts as if the cursor stood on the first byte shown (48 with
        // the view at row 3).
        MoveCase{"NoCursorYetRightGoesToTheSecondByteShown", kRight, kNone, no, no, 3, 49, no, 3},
        MoveCase{"NoCursorYetDownGoesARowDown", kDown, kNone, no, no, 3, 64, no, 3},
        MoveCase{"NoCursorYetLeftGoesBackARow", kLeft, kNone, no, no, 3, 47, no, 2},
        MoveCase{"NoCursorYetHomeStaysOnTheFirstByteShown", kHome, kNone, no, no, 3, 48, no, 3},
        MoveCase{"NoCursorYetCtrlHomeGoesToByteZero", kHome, kCtrl, no, no, 3, 0, no, 0},
        MoveCase{"NoCursorYetCtrlEndGoesToTheLastByte", kEnd, kCtrl, no, no, 3, 999, no, 43},
        MoveCase{"NoCursorYetPageDownGoesAPageDown", kPageDown, kNone, no, no, 3, 368, no, 4},
        MoveCase{"NoCursorYetWithShiftSelectsFromTheFirstByteShown", kRight, kShift, no, no, 3, 48,
                 49, 3},
        MoveCase{"NoCursorYetOtherKeysPlaceNothing", 0x41, kNone, no, no, 3, no, no, 3},
        MoveCase{"ShiftStartsTheSelectionAtTheCursor", kRight, kShift, 5, no, 0, 5, 6, 0},
        MoveCase{"ShiftMovesTheSelectionEnd", kDown, kShift, 5, 10, 0, 5, 26, 0},
        MoveCase{"ShiftedMoveScrollsForTheSelectionEnd", kDown, kShift, 5, 310, 0, 5, 326, 1},
        MoveCase{"ShiftCtrlEndSelectsToTheEnd", kEnd, kShift | kCtrl, 5, no, 0, 5, 999, 43},
        MoveCase{"OtherKeysMoveNothing", 0x41, kNone, 5, no, 0, 5, no, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// Ctrl+Left and Ctrl+Right move by the words a screen reader reads in the grid's text: runs of
// characters of one kind within a row. Row 0 reads "ab12", "  ", "日本", "ｶﾅ", "!!", "x" and
// "語", whose trail byte is row 1's first byte, which row 1 reads with the next as "鵝"; then
// "ABzz...".
TEST_F(CaretTest, CtrlLeftAndRightMoveByTheWordsOfTheGridsText) {
    const std::uint8_t row0[] = {'a',  'b',  '1',  '2',  ' ', ' ', 0x93, 0xFA,
                                 0x96, 0x7B, 0xB6, 0xC5, '!', '!', 'x',  0x8C};
    const std::uint8_t row1[] = {0xEA, 0x40, 'A', 'B'};
    std::copy(std::begin(row0), std::end(row0), &s().DataBuffer[0]);
    std::copy(std::begin(row1), std::end(row1), &s().DataBuffer[16]);
    std::fill(&s().DataBuffer[20], &s().DataBuffer[32], 'z');
    struct Case {
        int key;
        std::int64_t from, to;
    };
    const Case cases[] = {
        {kRight, 0, 4},   {kRight, 4, 6},   {kRight, 7, 10},  // from a pair's trail byte
        {kRight, 10, 12}, {kRight, 12, 14}, {kRight, 14, 15},
        {kRight, 15, 16},                    // to the next row
        {kRight, 16, 18}, {kRight, 18, 32},  // "ABzz..."
        {kLeft, 15, 14},  {kLeft, 13, 12},  {kLeft, 12, 10},
        {kLeft, 9, 6},  // within "日本"
        {kLeft, 6, 4},    {kLeft, 4, 0},    {kLeft, 0, 0},
        {kLeft, 16, 15},  // from a row's first word to the last of the row above
        {kLeft, 17, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.key == kRight ? "Ctrl+Right" : "Ctrl+Left") << " from " << c.from);
        place(0, c.from);
        place(1, std::nullopt);
        h.form.surfaceKeyDown(c.key, kCtrlMask);
        EXPECT_EQ(at(0), c.to);
        // With Shift the selection end goes the same way, from the cursor.
        place(0, c.from);
        h.form.surfaceKeyDown(c.key, kCtrlMask | kShiftMask);
        EXPECT_EQ(at(0), c.from);
        EXPECT_EQ(at(1), c.to);
    }
}

struct ShortBufferCaret : CaretTest {
    ShortBufferCaret() : CaretTest(100) {}
};

TEST_F(ShortBufferCaret, KeysStopAtItsLastByte) {
    place(0, 90);
    h.form.surfaceKeyDown(kDown, 0);
    EXPECT_EQ(at(0), 99);
    place(0, 3);
    h.form.surfaceKeyDown(kPageDown, 0);
    EXPECT_EQ(at(0), 99);
    EXPECT_EQ(s().TopRow, 0);
}

TEST_F(CaretTest, WithDirectInputOnPressesMoveNothingAndReleasesWrite) {
    h.form.menuClick(MenuId::Option, option_item::kDirectInput);
    place(0, 5);
    h.form.surfaceKeyDown(kRight, 0);
    EXPECT_EQ(at(0), 5);
    h.form.surfaceKeyUp(kRight, 0);
    EXPECT_EQ(s().DataBuffer[5], kRight);
    EXPECT_EQ(at(0), 6);
    h.form.surfaceKeyDown(kReturn, 0);
    EXPECT_TRUE(h.platform.dialogs().prompts.empty());
}

TEST_F(CaretTest, ReturnMenuAndShiftF10OpenTheEntryDialogAtTheCursor) {
    struct Case {
        int key, shift;
        bool opens;
    };
    const Case cases[] = {
        {kReturn, 0, true}, {kMenu, 0, true}, {kF10, kShiftMask, true}, {kF10, 0, false}};
    std::int64_t cursor = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        place(0, cursor);
        h.platform.dialogs().prompts.clear();
        if (c.opens) h.platform.dialogs().inputAnswers.push_back("&H4241");
        h.form.surfaceKeyDown(c.key, c.shift);
        ASSERT_EQ(h.platform.dialogs().prompts.size(), c.opens ? 1u : 0u);
        if (!c.opens) continue;
        EXPECT_EQ(h.platform.dialogs().prompts[0].title, "データ入力");
        EXPECT_EQ(s().DataBuffer[cursor], 0x41);
        EXPECT_EQ(s().DataBuffer[cursor + 1], 0x42);
        cursor += 10;
    }
    // Without a cursor, or with one past the end of the buffer, nothing opens.
    place(0, std::nullopt);
    h.form.surfaceKeyDown(kReturn, 0);
    place(0, 5000);
    h.form.surfaceKeyDown(kReturn, 0);
    EXPECT_TRUE(h.platform.dialogs().prompts.empty());
}

// A key that moves the cursor shows its address and value where the pointer readout does, until
// the pointer moves over the grid again.
TEST_F(CaretTest, AMovementKeyShowsTheCursorsByteInTheReadout) {
    const std::uint8_t bytes[] = {0x41, 0xFF, 0xFF, 0xFF, 0xFF};  // at 30 to 34
    std::copy(std::begin(bytes), std::end(bytes), &s().DataBuffer[30]);
    struct Case {
        const char* name;
        int key, shift;
        std::int16_t digits;
        std::optional<std::int64_t> cursor;
        std::string address, hex, decimal;
    };
    const Case cases[] = {
        {"one byte", kRight, 0, 1, 29, "1E", "&H41", "65"},
        {"two bytes, the first the low one", kLeft, 0, 2, 31, "1E", "&HFF41", "65345"},
        {"four bytes beyond a signed number", kRight, 0, 4, 30, "1F", "?", "4294967295"},
        {"stopped at the first byte", kLeft, 0, 1, 0, "0", "&H0", "0"},
        {"the first key moves from the first byte shown", kDown, 0, 1, std::nullopt, "10", "&H0",
         "0"},
        {"Shift moves the selection end, not the cursor", kRight, kShiftMask, 1, 30, "1E", "&H41",
         "65"},
        {"a key that moves nothing", 0x41, 0, 1, 30, "-", "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(0, c.cursor);
        place(1, std::nullopt);
        s().DisplayDigits = c.digits;
        for (const int panel : {9, 11, 12}) h.platform.statusBar().setPanelText(panel, "-");
        h.form.surfaceKeyDown(c.key, c.shift);
        EXPECT_EQ(h.platform.statusBar().panelText(9), c.address);
        EXPECT_EQ(h.platform.statusBar().panelText(11), c.hex);
        EXPECT_EQ(h.platform.statusBar().panelText(12), c.decimal);
    }
    // The pointer's readout takes over when it moves over a byte; the pointer fields are the
    // pointer's alone.
    s().DisplayDigits = 1;
    place(0, 30);
    h.form.surfaceMouseMove(0, 0, 2 * 8 + 1, 3 * 16 + 1);
    EXPECT_EQ(s().PointerAddress, 50);
    h.form.surfaceKeyDown(kRight, 0);
    EXPECT_EQ(h.platform.statusBar().panelText(9), "1F");
    EXPECT_EQ(s().PointerAddress, 50);
    h.form.surfaceMouseMove(0, 0, 2 * 8 + 2, 3 * 16 + 1);
    EXPECT_EQ(h.platform.statusBar().panelText(9), "32");
    // With direct input on, keys write bytes and the readout stays.
    h.form.menuClick(MenuId::Option, option_item::kDirectInput);
    h.form.surfaceKeyDown(kRight, 0);
    EXPECT_EQ(h.platform.statusBar().panelText(9), "32");
}

}  // namespace
}  // namespace veldran
