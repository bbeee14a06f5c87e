// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/MenuFind.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <tuple>
#include <vector>

#include "core/Markers.h"
#include "fake/Harness.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "shell/MenuTree.h"
#include "view/GridLayout.h"

namespace veldran {
namespace {

using fake::hexBytes;

constexpr std::int64_t kNone = -1;  // no cursor, or marker 1 inactive
constexpr const char* kNotFoundText = "見つかりません";

auto markerTuple(const Marker& m) {
    return std::make_tuple(m.Col, m.Row, m.Active);
}

struct Hit {
    std::int64_t first = 0;
    std::int64_t last = kNone;  // marker 1's index, kNone when it is inactive
};

struct FindCase {
    const char* name;
    const char* buffer;  // hex bytes
    std::int64_t cursor;
    const char* text;  // the text, or for FindKind::Bytes the byte pattern as the user writes it
    std::vector<std::optional<Hit>> presses;  // after each press; nullopt: not found
    FindKind kind = FindKind::Text;
    int item = find_item::kFindNext;  // or kFindPrevious
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << "\" in " << c.buffer << " from " << c.cursor;
}

constexpr auto kBytes = FindKind::Bytes;
constexpr int kPrevious = find_item::kFindPrevious;

class FindNextTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindNextTest, MarksTheMatchOrSaysNotFound) {
    const FindCase& c = GetParam();
    fake::FakePlatform platform;
    EditorState s = fake::makeState(hexBytes(c.buffer));
    if (c.cursor == kNone) {
        clearMarkers(s);
    } else {
        placeMatch(s, c.cursor, 2);  // a selection end beside it, which a one-byte match hides
    }
    if (c.kind == FindKind::Text) {
        s.FindText = c.text;
    } else {
        s.FindBytes = parseBytePattern(c.text).value();
        s.LastFind = FindKind::Bytes;
    }
    const BytePattern bytes = s.FindBytes;

    for (std::size_t press = 0; press < c.presses.size(); ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        const auto before = std::make_tuple(markerTuple(s.Markers[0]), markerTuple(s.Markers[1]));
        const int clears = platform.surface().clearCount();
        const std::size_t messages = platform.messageBox().shown.size();

        MenuFind_Click(s, platform, c.item);

        EXPECT_EQ(s.FindText, c.kind == FindKind::Text ? c.text : "");
        EXPECT_EQ(s.FindBytes, bytes);
        EXPECT_EQ(s.LastFind, c.kind);
        const std::optional<Hit>& hit = c.presses[press];
        if (!hit) {
            ASSERT_EQ(platform.messageBox().shown.size(), messages + 1);
            EXPECT_EQ(platform.messageBox().shown.back(),
                      (fake::ShownMessage{kNotFoundText, kProgramTitle}));
            EXPECT_EQ(std::make_tuple(markerTuple(s.Markers[0]), markerTuple(s.Markers[1])),
                      before);
            EXPECT_EQ(platform.surface().clearCount(), clears);
            continue;
        }
        EXPECT_EQ(platform.messageBox().shown.size(), messages);
        EXPECT_EQ(platform.surface().clearCount(), clears + 1);
        EXPECT_TRUE(s.Markers[0].Active);
        EXPECT_EQ(markerIndex(s, s.Markers[0]), hit->first);
        EXPECT_EQ(s.Markers[1].Active, hit->last != kNone);
        if (hit->last != kNone) {
            EXPECT_EQ(markerIndex(s, s.Markers[1]), hit->last);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    FindCases, FindNextTest,
    ::testing::Values(
        FindCase{"RepeatedPairWrapsRound", "41 42 41 42", kNone, "AB", {Hit{2, 3}, Hit{0, 1}}},
        FindCase{"MatchAtZeroIsTheSkippedStart", "41 42 00 00", kNone, "AB", {std::nullopt}},
        FindCase{"MatchAtZeroFromElsewhereThenOnlyAtCursor",
                 "41 42 00 00",
                 2,
                 "AB",
                 {Hit{0, 1}, std::nullopt}},
        FindCase{"OnlyMatchIsAtTheCursor", "00 41 42 00", 1, "AB", {std::nullopt}},
        FindCase{"OneByteBufferWithoutCursor", "41", kNone, "A", {std::nullopt}},
        FindCase{"OneByteBufferWithCursor", "41", 0, "A", {std::nullopt}},
        FindCase{"OneByteTextHidesTheSelectionEnd",
                 "00 41 00 41",
                 1,
                 "A",
                 {Hit{3, kNone}, Hit{1, kNone}}},
        FindCase{"MatchStraddlesTheEnd", "43 00 00 41 42", 0, "ABC", {Hit{3, 5}}},
        FindCase{"TextLongerThanTheBuffer", "41 42", 0, "BABAB", {Hit{1, 5}}},
        FindCase{"DoubleByteText", "00 41 82 A0 00", kNone, "あ", {Hit{2, 3}}},
        FindCase{
            "TextOutsideTheCodePageIsQuestionMarks", "00 3F 3F 00", kNone, "한한", {Hit{1, 2}}},
        // Index 8 of a 6-byte buffer starts after 2, index 10 after 4: neither 0 nor the end.
        FindCase{"CursorPastTheEndStartsModuloA", "41 42 00 41 42 00", 8, "AB", {Hit{3, 4}}},
        FindCase{"CursorPastTheEndStartsModuloB", "41 42 00 41 42 00", 10, "AB", {Hit{0, 1}}},
        FindCase{"AbsentText", "41 42 43", kNone, "BA", {std::nullopt}},
        // Backwards: from the byte before the cursor (or before byte 0: the last byte), round
        // past the first byte; the start itself is never a match.
        FindCase{"BackwardsWrapsRound",
                 "41 42 41 42",
                 kNone,
                 "AB",
                 {Hit{2, 3}, Hit{0, 1}, Hit{2, 3}},
                 FindKind::Text,
                 kPrevious},
        FindCase{"BackwardsOnlyMatchIsAtTheCursor",
                 "00 41 42 00",
                 1,
                 "AB",
                 {std::nullopt},
                 FindKind::Text,
                 kPrevious},
        FindCase{"BackwardsOneByteBuffer", "41", 0, "A", {std::nullopt}, FindKind::Text, kPrevious},
        FindCase{"BackwardsMatchStraddlesTheEnd",
                 "43 00 00 41 42",
                 0,
                 "ABC",
                 {Hit{3, 5}},
                 FindKind::Text,
                 kPrevious},
        FindCase{"BackwardsCursorPastTheEndStartsModulo",
                 "41 42 00 41 42 00",
                 9,
                 "AB",
                 {Hit{0, 1}, Hit{3, 4}},
                 FindKind::Text,
                 kPrevious},
        // Byte patterns, "??" anywhere, both ways.
        FindCase{"BytesWithAnyByteWrapRound",
                 "00 7F 45 4C 7F 00 4C 00",
                 kNone,
                 "7F ?? 4C",
                 {Hit{1, 3}, Hit{4, 6}, Hit{1, 3}},
                 kBytes},
        FindCase{"BytesBackwardsWrapRound",
                 "00 7F 45 4C 7F 00 4C 00",
                 5,
                 "7F ?? 4C",
                 {Hit{4, 6}, Hit{1, 3}, Hit{4, 6}},
                 kBytes,
                 kPrevious},
        FindCase{"BytesAnyFirst", "41 42 00 42", 1, "?? 42", {Hit{2, 3}, Hit{0, 1}}, kBytes},
        FindCase{"BytesAnyLast",
                 "41 42 00 41",
                 kNone,
                 "41 ??",
                 {Hit{3, 4}, Hit{0, 1}},
                 kBytes,
                 kPrevious},
        // With no cursor a byte pattern is looked for from byte 0 itself, backwards from the
        // last byte itself: a file's signature is found; the text search keeps its rule.
        FindCase{"BytesWithoutCursorMatchAtByteZero",
                 "7F 45 4C 46 00 7F 45 4C 46",
                 kNone,
                 "7F 45 4C 46",
                 {Hit{0, 3}, Hit{5, 8}, Hit{0, 3}},
                 kBytes},
        FindCase{"BytesWithoutCursorOnlyMatchAtByteZero",
                 "41 42 00 00",
                 kNone,
                 "41 42",
                 {Hit{0, 1}, std::nullopt},
                 kBytes},
        FindCase{"BytesBackwardsWithoutCursorMatchAtTheLastByte",
                 "41 00 41",
                 kNone,
                 "41",
                 {Hit{2}, Hit{0}, Hit{2}},
                 kBytes,
                 kPrevious},
        FindCase{"BytesBackwardsWithoutCursorStraddleTheEnd",
                 "42 00 00 41",
                 kNone,
                 "41 42",
                 {Hit{3, 4}, std::nullopt},
                 kBytes,
                 kPrevious},
        FindCase{"BytesBackwardsWithoutCursorReachByteZero",
                 "41 00 00",
                 kNone,
                 "41",
                 {Hit{0}, std::nullopt},
                 kBytes,
                 kPrevious},
        FindCase{"BytesInAOneByteBufferWithoutCursor",
                 "41",
                 kNone,
                 "41",
                 {Hit{0}, std::nullopt},
                 kBytes},
        FindCase{"TextWithoutCursorStillSkipsByteZero", "41 00 41", kNone, "A", {Hit{2}, Hit{0}}},
        FindCase{"TextBackwardsWithoutCursorStillSkipsByteZero",
                 "41 00 00",
                 kNone,
                 "A",
                 {std::nullopt},
                 FindKind::Text,
                 kPrevious},
        FindCase{"OneFixedByteHidesTheSelectionEnd", "00 FF 00", 0, "ff", {Hit{1}}, kBytes},
        FindCase{"AbsentBytes", "7F 45 4C", 0, "7F 4C", {std::nullopt}, kBytes, kPrevious}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(FindCommandTest, PromptOffersTheLastTextAndFindsTheAnswer) {
    fake::Harness h;
    h.form.Form_Load();
    EditorState& s = h.state();
    for (std::size_t at : {100u, 300u}) {
        s.DataBuffer[at] = 0x41;
        s.DataBuffer[at + 1] = 0x42;
    }
    auto& dialogs = h.platform.dialogs();

    dialogs.inputAnswers.push_back("AB");
    h.form.menuClick(MenuId::Find, find_item::kFind);
    ASSERT_EQ(dialogs.prompts.size(), 1u);
    EXPECT_EQ(dialogs.prompts[0].prompt, "検索する文字列を入力してください。");
    EXPECT_EQ(dialogs.prompts[0].title, "データの検索");
    EXPECT_EQ(dialogs.prompts[0].defaultAnswer, "");
    EXPECT_EQ(s.FindText, "AB");
    EXPECT_EQ(std::make_pair(markerIndex(s, s.Markers[0]), markerIndex(s, s.Markers[1])),
              std::make_pair(std::int64_t{100}, std::int64_t{101}));

    dialogs.inputAnswers.push_back("AB");
    h.form.menuClick(MenuId::Find, find_item::kFind);
    ASSERT_EQ(dialogs.prompts.size(), 2u);
    EXPECT_EQ(dialogs.prompts[1].defaultAnswer, "AB");
    EXPECT_EQ(markerIndex(s, s.Markers[0]), 300);

    h.form.menuClick(MenuId::Find, find_item::kFindNext);
    EXPECT_EQ(markerIndex(s, s.Markers[0]), 100);
    EXPECT_EQ(dialogs.prompts.size(), 2u);
    EXPECT_TRUE(h.platform.messageBox().shown.empty());
}

TEST(FindCommandTest, CancelEmptiesTheTextAndFindNextThenDoesNothing) {
    fake::Harness h;
    h.form.Form_Load();
    EditorState& s = h.state();
    s.DataBuffer[40] = 0x41;
    s.FindText = "A";
    placeMatch(s, 7, 3);
    const auto before = std::make_tuple(markerTuple(s.Markers[0]), markerTuple(s.Markers[1]));
    const int clears = h.platform.surface().clearCount();

    h.platform.dialogs().inputAnswers.push_back("");
    h.form.menuClick(MenuId::Find, find_item::kFind);
    EXPECT_EQ(h.platform.dialogs().prompts.back().defaultAnswer, "A");
    EXPECT_EQ(s.FindText, "");
    for (int index : {find_item::kFindNext, 2, 4, -1}) h.form.menuClick(MenuId::Find, index);

    EXPECT_EQ(h.platform.dialogs().prompts.size(), 1u);
    EXPECT_TRUE(h.platform.messageBox().shown.empty());
    EXPECT_EQ(h.platform.surface().clearCount(), clears);
    EXPECT_EQ(std::make_tuple(markerTuple(s.Markers[0]), markerTuple(s.Markers[1])), before);
}

struct FindBytesTest : fake::ProgramTest {
    FindBytesTest() {
        for (std::size_t at : {100u, 300u}) {
            s().DataBuffer[at] = 0x7F;
            s().DataBuffer[at + 2] = 0x4C;
        }
    }
    void findBytes(const std::string& answer) {
        p().dialogs().inputAnswers.push_back(answer);
        h.form.menuClick(MenuId::Find, find_item::kFindBytes);
    }
    void find(const std::string& answer) {
        p().dialogs().inputAnswers.push_back(answer);
        h.form.menuClick(MenuId::Find, find_item::kFind);
    }
    void press(int item) { h.form.menuClick(MenuId::Find, item); }
    [[nodiscard]] std::int64_t cursor() { return markerIndex(s(), s().Markers[0]); }
};

TEST_F(FindBytesTest, PromptProposesTheLastPatternAndFindsTheAnswer) {
    findBytes("7f??4c");
    auto& prompts = p().dialogs().prompts;
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0].title, "バイト列の検索");
    EXPECT_EQ(
        prompts[0].prompt,
        "検索するバイト列を16進数で入力してください。（例: 7F 45 4C 46、?? は任意の1バイト）");
    EXPECT_EQ(prompts[0].defaultAnswer, "");
    EXPECT_EQ(std::make_pair(cursor(), markerIndex(s(), s().Markers[1])),
              std::make_pair(std::int64_t{100}, std::int64_t{102}));

    findBytes("7F ?? 4C");  // from the cursor on
    EXPECT_EQ(prompts.back().defaultAnswer, "7F ?? 4C");
    EXPECT_EQ(cursor(), 300);
    press(find_item::kFindNext);
    EXPECT_EQ(cursor(), 100);
    press(find_item::kFindPrevious);
    EXPECT_EQ(cursor(), 300);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(p().beep().count, 0);
}

TEST_F(FindBytesTest, AnAnswerThatDoesNotReadBeepsAndCancelChangesNothing) {
    findBytes("7F ?? 4C");
    ASSERT_EQ(cursor(), 100);
    const auto markers = std::make_tuple(markerTuple(s().Markers[0]), markerTuple(s().Markers[1]));
    const int clears = p().surface().clearCount();
    int beeps = 0;
    for (const char* answer : {"7F4", "7F 4G", "?? ??", " ", "7 F", ""}) {
        SCOPED_TRACE(std::string("\"") + answer + "\"");
        findBytes(answer);
        beeps += *answer != '\0' ? 1 : 0;  // the empty answer is what Cancel gives
        EXPECT_EQ(p().beep().count, beeps);
        EXPECT_EQ(p().dialogs().prompts.back().defaultAnswer, "7F ?? 4C");
        EXPECT_EQ(s().FindBytes, parseBytePattern("7F ?? 4C"));
        EXPECT_EQ(s().LastFind, FindKind::Bytes);
        EXPECT_EQ(std::make_tuple(markerTuple(s().Markers[0]), markerTuple(s().Markers[1])),
                  markers);
        EXPECT_EQ(p().surface().clearCount(), clears);
    }
    EXPECT_TRUE(messages().empty());
    press(find_item::kFindNext);  // still the byte pattern
    EXPECT_EQ(cursor(), 300);
}

TEST_F(FindBytesTest, FindNextAndPreviousRepeatWhicheverSearchCameLast) {
    for (std::size_t at : {200u, 250u}) {
        s().DataBuffer[at] = 'A';
        s().DataBuffer[at + 1] = 'B';
    }
    find("AB");
    ASSERT_EQ(cursor(), 200);
    findBytes("7F ?? 4C");
    ASSERT_EQ(cursor(), 300);
    press(find_item::kFindPrevious);
    EXPECT_EQ(cursor(), 100) << "the byte pattern came last";
    find("AB");
    press(find_item::kFindPrevious);
    EXPECT_EQ(cursor(), 250) << "the text came last";
    EXPECT_EQ(s().FindBytes, parseBytePattern("7F ?? 4C")) << "kept for the next prompt";

    // A text search given up (Cancel empties the text) leaves find next nothing to repeat.
    findBytes("7F ?? 4C");
    find("");
    const int clears = p().surface().clearCount();
    press(find_item::kFindNext);
    press(find_item::kFindPrevious);
    EXPECT_EQ(cursor(), 300);
    EXPECT_EQ(p().surface().clearCount(), clears);
    EXPECT_TRUE(messages().empty());
}

// 400 rows of 16 bytes on a window of 16 x 20 cells: the slider's maximum is 380.
void setUpTallBuffer(fake::Harness& h) {
    h.form.Form_Load();
    h.platform.window().resizeToGrid(16, 20);
    EditorState& s = h.state();
    constexpr std::int32_t n = 16 * 400;
    (void)s.DataBuffer.resize(n);
    h.form.resized();
}

// A search through a large buffer shows the busy pointer while it scans, found or not; one
// through a small buffer does not.
TEST(FindCommandTest, LargeScanShowsTheBusyPointer) {
    fake::FakePlatform platform;
    EditorState s = fake::makeZeroState(kBusyWorkBytes);
    s.FindText = "x";
    findNextCommand(s, platform);
    s.DataBuffer[kBusyWorkBytes - 2] = 'x';
    findNextCommand(s, platform);
    EXPECT_EQ(platform.window().busyCalls, 2);
    EXPECT_EQ(platform.window().busyDepth, 0);
    EXPECT_EQ(platform.messageBox().shown.size(), 1u);  // the first found nothing

    EditorState small = fake::makeZeroState(kBusyWorkBytes - 1);
    small.FindText = "x";
    findNextCommand(small, platform);
    EXPECT_EQ(platform.window().busyCalls, 2);
}

TEST(FindScrollTest, MatchOutsideTheViewIsCentredWithinTheSliderRange) {
    struct Case {
        std::int32_t matchRow, topRow, expectedTop;
    };
    for (const Case& c : {Case{100, 200, 90}, Case{3, 200, 0}, Case{399, 0, 380},
                          Case{199, 200, 189}, Case{221, 200, 211},
                          // every visible line, the partly visible last one too, stays put
                          Case{200, 200, 200}, Case{220, 200, 200}, Case{215, 200, 200}}) {
        SCOPED_TRACE("match row " + std::to_string(c.matchRow) + ", top " +
                     std::to_string(c.topRow));
        fake::Harness h;
        setUpTallBuffer(h);
        EditorState& s = h.state();
        ASSERT_EQ(std::make_tuple(s.Cols, s.Rows, h.platform.slider().max()),
                  std::make_tuple(16, 20, 380));
        h.platform.slider().setValue(c.topRow);
        ASSERT_EQ(s.TopRow, c.topRow);
        const std::int64_t at = std::int64_t{c.matchRow} * 16 + 5;
        s.DataBuffer[static_cast<std::size_t>(at)] = 0x41;
        s.DataBuffer[static_cast<std::size_t>(at) + 1] = 0x42;
        s.FindText = "AB";
        const int clears = h.platform.surface().clearCount();

        h.form.menuClick(MenuId::Find, find_item::kFindNext);

        EXPECT_EQ(h.platform.slider().value(), c.expectedTop);
        EXPECT_EQ(s.TopRow, c.expectedTop);
        EXPECT_EQ(h.platform.statusBar().panelText(10), std::to_string(c.expectedTop) + "/16");
        EXPECT_EQ(std::make_pair(markerIndex(s, s.Markers[0]), markerIndex(s, s.Markers[1])),
                  std::make_pair(at, at + 1));
        EXPECT_TRUE(s.Markers[0].Active && s.Markers[1].Active);
        EXPECT_GT(h.platform.surface().clearCount(), clears);
        // The last frame shows the match's cell where the view now puts it.
        bool boxOnMatch = false;
        const int y = (c.matchRow - c.expectedTop) * 16;
        for (const auto& box : h.platform.surface().lastFrame(fake::SurfaceOp::Kind::Box)) {
            boxOnMatch |= box.x1 == 5 * 8 && box.y1 == y && box.colour == kCursorColour;
        }
        EXPECT_TRUE(boxOnMatch);
    }
}

}  // namespace
}  // namespace veldran
