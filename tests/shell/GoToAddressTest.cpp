// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/Markers.h"
#include "fake/ProgramTest.h"
#include "shell/MenuFind.h"
#include "shell/MenuTree.h"
#include "view/GridLayout.h"

namespace veldran {
namespace {

// 1,000 bytes on 16 columns and 20 whole rows: the last row is 62, the slider's maximum 43.
struct GoToAddressTest : fake::ProgramTest {
    GoToAddressTest() {
        (void)s().DataBuffer.recreate(1000);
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
        std::int64_t top;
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

TEST_F(GoToAddressTest, TakesTheAddressItProposesAlsoPastSixteenBits) {
    (void)s().DataBuffer.recreate(70000);
    Form_Resize(s(), h.platform);
    placeMatch(s(), 40000, 1);
    const std::string proposed = "&H9C40";
    goTo(proposed);
    EXPECT_EQ(h.platform.dialogs().prompts.back().defaultAnswer, proposed);
    EXPECT_EQ(h.platform.beep().count, 0);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 40000);
    goTo("&HFFFF");
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 65535);
    goTo("&O177777");
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 65535);
    EXPECT_EQ(h.platform.beep().count, 0);
}

// A jump and a match show the cursor's byte where the pointer readout does.
TEST_F(GoToAddressTest, TheReadoutShowsTheBytesTheCursorLandsOn) {
    s().DataBuffer[300] = 0x7A;
    s().DataBuffer[301] = 0x01;
    s().DisplayDigits = 2;
    goTo("&H12C");
    EXPECT_EQ(h.platform.statusBar().panelText(9), "12C");
    EXPECT_EQ(h.platform.statusBar().panelText(11), "&H17A");
    EXPECT_EQ(h.platform.statusBar().panelText(12), "378");
    s().DataBuffer[900] = 'z';
    h.platform.dialogs().inputAnswers.push_back("z");
    h.form.menuClick(MenuId::Find, find_item::kFind);
    ASSERT_EQ(markerIndex(s(), s().Markers[0]), 900);
    EXPECT_EQ(h.platform.statusBar().panelText(9), "384");
    EXPECT_EQ(h.platform.statusBar().panelText(11), "&H7A");
    EXPECT_EQ(h.platform.statusBar().panelText(12), "122");
    // An address past the buffer beeps and leaves the readout.
    goTo("1000");
    EXPECT_EQ(h.platform.statusBar().panelText(9), "384");
}

}  // namespace
}  // namespace veldran
