// SPDX-License-Identifier: GPL-3.0-or-later

// The pointer over both panes of the hex view: what each column reads, gaps included, and that
// a click, a Shift+click, a right click and a double click over a pair mean what they mean over
// the byte's cell of the grid.

#include <gtest/gtest.h>

#include <string>

#include "core/NumberText.h"
#include "fake/ProgramTest.h"
#include "platform/VirtualKeys.h"
#include "settings/MenuItems.h"

namespace veldran {
namespace {

// A marker's column and absolute row.
using Place = std::pair<std::int32_t, std::int64_t>;
Place place(const Marker& m) {
    return {m.Col, m.Row};
}

struct HexPointerTest : fake::ProgramTest {
    HexPointerTest() {
        std::string bytes;
        for (int i = 0; i < 0x1234; ++i) bytes.push_back(static_cast<char>(i & 0xFF));
        loadWhole(dir.write("a.txt", bytes));
        p().window().resizeClient(73 * 8 + 18, 20 * 16 + 20);
        h.form.menuClick(MenuId::Option, option_item::kHexView);
    }
    // Panel 9 after the pointer moved to (x, y) of a pane, "-" when it shows no byte there.
    std::string addressAt(bool hexPane, float x, float y) {
        p().statusBar().setPanelText(9, "-");
        if (hexPane)
            h.form.hexMouseMove(0, 0, x, y);
        else
            h.form.surfaceMouseMove(0, 0, x, y);
        return p().statusBar().panelText(9);
    }
};

// Row 1 (bytes 0x10 to 0x1F) of 16 columns beside a 4-digit address, a cell of 8 pixels each:
// the symbol of each cell names the column it reads, '.' none.
constexpr const char* kHexPaneRow =
    "......000111222333444555666777788899"
    "9AAABBBCCCDDDEEEFF..";

TEST_F(HexPointerTest, EveryColumnOfTheHexPaneReadsItsPairsByte) {
    ASSERT_EQ(s().Cols, 16);
    const std::string picture = kHexPaneRow;
    ASSERT_EQ(static_cast<int>(picture.size()), p().hexPane().surface().width() / 8);
    for (std::size_t cell = 0; cell < picture.size(); ++cell) {
        const char c = picture[cell];
        const int col = c >= 'A' ? c - 'A' + 10 : c - '0';
        const std::string want = c == '.' ? "-" : upperHex(16 + static_cast<std::uint64_t>(col));
        for (const float dx : {0.0f, 7.4f}) {  // both edges of the cell
            EXPECT_EQ(addressAt(true, static_cast<float>(cell) * 8 + dx, 20), want)
                << "cell " << cell;
        }
    }
    // Nothing left of the pane or above it, as with a button held outside.
    EXPECT_EQ(addressAt(true, -3, 20), "-");
    EXPECT_EQ(addressAt(true, 60, -5), "-");
    EXPECT_EQ(s().PointerAddress, -1);
}

TEST_F(HexPointerTest, EveryColumnOfTheTextPaneReadsItsByteAndNothingLiesBeyondIt) {
    for (int col = 0; col <= 16; ++col) {
        // The cell after the last column holds the next row's first byte, as in the grid.
        EXPECT_EQ(addressAt(false, static_cast<float>(col * 8 + 4), 20),
                  upperHex(16 + static_cast<std::uint64_t>(col)))
            << col;
    }
    EXPECT_EQ(addressAt(false, 17 * 8 + 4, 20), "-");
    EXPECT_EQ(s().PointerAddress, -1);
}

TEST_F(HexPointerTest, ClicksOverAPairMeanWhatTheyMeanOverItsCell) {
    // Pair 9 of row 2 (byte 0x29) lies at cell 34.
    h.form.hexMouseMove(0, 0, 34 * 8 + 2, 2 * 16 + 2);
    h.form.surfaceMouseDown(kButtonLeft, 0, 0, 0);
    EXPECT_TRUE(s().Markers[0].Active);
    EXPECT_EQ(place(s().Markers[0]), Place(9, 2));
    // Shift+click on the blank after pair 3 of row 0.
    h.form.hexMouseMove(0, 0, 17 * 8 + 2, 2);
    h.form.surfaceMouseDown(kButtonLeft, kShiftMask, 0, 0);
    EXPECT_TRUE(s().Markers[1].Active);
    EXPECT_EQ(place(s().Markers[1]), Place(3, 0));

    // A right click opens the entry dialog for the pair's byte.
    p().dialogs().inputAnswers.push_back("200");
    h.form.hexMouseMove(0, 0, 31 * 8, 16);  // pair 8 of row 1: byte 0x18
    h.form.surfaceMouseDown(kButtonRight, 0, 0, 0);
    ASSERT_EQ(p().dialogs().prompts.size(), 1u);
    EXPECT_EQ(p().dialogs().prompts[0].defaultAnswer, "24");
    EXPECT_EQ(s().DataBuffer[0x18], 200);

    // Over the address nothing happens, not even a dialog.
    h.form.hexMouseMove(0, 0, 8, 16);
    h.form.surfaceMouseDown(kButtonRight, 0, 0, 0);
    h.form.surfaceMouseDown(kButtonLeft, 0, 0, 0);
    EXPECT_EQ(p().dialogs().prompts.size(), 1u);
    EXPECT_EQ(place(s().Markers[0]), Place(9, 2));

    h.form.surfaceDoubleClick();
    EXPECT_FALSE(s().Markers[0].Active);
    EXPECT_FALSE(s().Markers[1].Active);
}

TEST_F(HexPointerTest, TheKeyboardCaretMovesInTheHexPaneAsInTheGrid) {
    h.form.hexKeyDown(vk::kRight, 0);  // from the first byte shown, without a cursor yet
    h.form.hexKeyDown(vk::kRight, 0);
    h.form.hexKeyDown(vk::kDown, 0);
    h.form.hexKeyDown(vk::kRight, kShiftMask);
    EXPECT_EQ(place(s().Markers[0]), Place(2, 1));
    EXPECT_EQ(place(s().Markers[1]), Place(3, 1));
    EXPECT_EQ(p().statusBar().panelText(9), "12") << "the cursor's readout";
    h.form.hexKeyDown(vk::kEnd, kCtrlMask);
    EXPECT_EQ(s().Markers[0].Row * 16 + s().Markers[0].Col, 0x1233);
    EXPECT_EQ(s().TopRow, 0x123 - 19) << "the view follows";
}

}  // namespace
}  // namespace veldran
