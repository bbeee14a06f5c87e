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
    const char* text;
    std::vector<std::optional<Hit>> presses;  // after each find next; nullopt: not found
};

void PrintTo(const FindCase& c, std::ostream* os) {
    *os << c.name << ": \"" << c.text << "\" in " << c.buffer << " from " << c.cursor;
}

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
    s.FindText = c.text;

    for (std::size_t press = 0; press < c.presses.size(); ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        const auto before = std::make_tuple(markerTuple(s.Markers[0]), markerTuple(s.Markers[1]));
        const int clears = platform.surface().clearCount();
        const std::size_t messages = platform.messageBox().shown.size();

        MenuFind_Click(s, platform, find_item::kFindNext);

        EXPECT_EQ(s.FindText, c.text);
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
        FindCase{"AbsentText", "41 42 43", kNone, "BA", {std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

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

// 400 rows of 16 bytes on a window of 16 x 20 cells: the slider's maximum is 380.
void setUpTallBuffer(fake::Harness& h) {
    h.form.Form_Load();
    h.platform.window().resizeToGrid(16, 20);
    EditorState& s = h.state();
    constexpr std::int32_t n = 16 * 400;
    (void)s.DataBuffer.resize(n);
    s.LastIndex = n - 1;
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

// 1,000 bytes on 16 columns and 20 whole rows: the last row is 62, the slider's maximum 43.
struct GoToAddressTest : fake::ProgramTest {
    GoToAddressTest() {
        (void)s().DataBuffer.recreate(1000);
        s().LastIndex = 999;
        Form_Resize(s(), h.platform);
    }
    void goTo(const std::string& answer) {
        h.platform.dialogs().inputAnswers.push_back(answer);
        h.form.menuClick(MenuId::Find, find_item::kGoToAddress);
    }
};

TEST_F(GoToAddressTest, PutsTheCursorThereWithItsRowInTheMiddle) {
    struct Case {
        const char* answer;
        std::optional<std::int64_t> cursor;  // nothing: a beep, and nothing changes
        std::int32_t top;
    };
    const Case cases[] = {
        {"100", 100, 0},
        {"&H3E7", 999, 43},
        {"&O17", 15, 0},
        {" 5 0 0", 500, 21},
        {"1000", std::nullopt, 21},
        {"-1", std::nullopt, 21},
        {"abc", std::nullopt, 21},
        {"12abc", std::nullopt, 21},
        {"&HFFFF", std::nullopt, 21},
        {"1.5", 2, 0},
    };
    int beeps = 0;
    std::int64_t cursor = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        placeMatch(s(), cursor, 3);  // a selection, which the move clears
        goTo(c.answer);
        beeps += c.cursor ? 0 : 1;
        EXPECT_EQ(h.platform.beep().count, beeps);
        EXPECT_EQ(markerIndex(s(), s().Markers[0]), c.cursor.value_or(cursor));
        EXPECT_EQ(s().Markers[1].Active, !c.cursor);
        EXPECT_EQ(s().TopRow, c.top);
        if (c.cursor) cursor = *c.cursor;
    }
}

TEST_F(GoToAddressTest, ProposesTheCursorsAddressAndCancelChangesNothing) {
    goTo("");  // no cursor yet
    EXPECT_EQ(h.platform.dialogs().prompts.back().defaultAnswer, "&H0");
    EXPECT_FALSE(s().Markers[0].Active);
    placeMatch(s(), 255, 1);
    goTo("");
    const auto& prompt = h.platform.dialogs().prompts.back();
    EXPECT_EQ(prompt.defaultAnswer, "&HFF");
    EXPECT_EQ(prompt.title, "アドレスへ移動");
    EXPECT_EQ(prompt.prompt, "移動先のアドレスを入力してください。（&H で16進）");
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 255);
    EXPECT_EQ(h.platform.beep().count, 0);
}

}  // namespace
}  // namespace veldran
