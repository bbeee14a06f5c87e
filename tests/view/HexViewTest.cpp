// SPDX-License-Identifier: GPL-3.0-or-later

// The hex view in the program, over the fake platform: the Settings item, the layout of both
// panes at several fonts and window sizes, what each pane draws, and the width fit of a load.

#include "view/HexView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "files/FileCommands.h"
#include "platform/GridText.h"
#include "platform/Utf.h"
#include "settings/MenuItems.h"
#include "view/HexRendering.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

using fake::SurfaceOp;

// 0x1234 bytes: an address of 4 digits. Letters, so that each byte has a cell of its own.
std::string letters(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>('A' + i % 26));
    return bytes;
}

struct HexViewTest : fake::ProgramTest {
    HexViewTest() {
        loadWhole(dir.write("a.txt", letters(0x1234)));
        // 73 cells of 8 pixels: 16 bytes a row beside a 4-digit address.
        p().window().resizeClient(73 * 8 + 18, 20 * 16 + 20);
    }
    void toggle() { h.form.menuClick(MenuId::Option, option_item::kHexView); }
    [[nodiscard]] std::vector<SurfaceOp> hexFrame(SurfaceOp::Kind kind) {
        return p().hexPane().surface().lastFrame(kind);
    }
    [[nodiscard]] std::vector<SurfaceOp> gridFrame(SurfaceOp::Kind kind) {
        return p().surface().lastFrame(kind);
    }
};

TEST_F(HexViewTest, TheSettingsItemShowsTheHexPaneBesideTheGridAndTakesItAway) {
    EXPECT_FALSE(p().hexPane().isShown());
    EXPECT_EQ(s().Cols, 73);
    const std::vector<SurfaceOp> before = p().surface().ops;
    const auto plainFrame = gridFrame(SurfaceOp::Kind::Row);

    toggle();
    EXPECT_TRUE(p().menus().isChecked(MenuId::Option, option_item::kHexView));
    EXPECT_TRUE(p().hexPane().isShown());
    EXPECT_EQ(s().Cols, 16);
    EXPECT_EQ(p().statusBar().panelText(10), "0/16");
    // The hex pane takes the address, the pairs and the blanks before the text: 56 cells.
    EXPECT_EQ(p().hexPane().surface().width(), 56 * 8);
    EXPECT_EQ(p().surface().left, 56 * 8);
    EXPECT_EQ(p().surface().width(), 17 * 8);
    const auto rows = hexFrame(SurfaceOp::Kind::Row);
    ASSERT_EQ(rows.size(), 21u);  // 20 whole rows and the partly visible one
    EXPECT_EQ(utf16ToUtf8(rows[0].text), "0000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50");
    EXPECT_EQ(utf16ToUtf8(rows[1].text).substr(0, 8), "0010  51");
    EXPECT_EQ(rows[1].y, 16);
    ASSERT_EQ(rows[0].xs.size(), rows[0].text.size());
    for (std::size_t k = 0; k < rows[0].xs.size(); ++k) EXPECT_EQ(rows[0].xs[k], 8 * int(k));
    // The grid is the text pane: the row's 16 bytes, the next row's first not repeated.
    EXPECT_EQ(utf16ToUtf8(gridFrame(SurfaceOp::Kind::Row)[0].text), "ABCDEFGHIJKLMNOP");

    toggle();
    EXPECT_FALSE(p().menus().isChecked(MenuId::Option, option_item::kHexView));
    EXPECT_FALSE(p().hexPane().isShown());
    EXPECT_EQ(s().Cols, 73);
    EXPECT_EQ(p().surface().left, 0);
    EXPECT_EQ(p().surface().width(), 73 * 8);
    // The grid draws what it drew before the view was on.
    const auto again = gridFrame(SurfaceOp::Kind::Row);
    ASSERT_EQ(again.size(), plainFrame.size());
    for (std::size_t r = 0; r < again.size(); ++r) {
        EXPECT_EQ(again[r].text, plainFrame[r].text) << r;
        EXPECT_EQ(again[r].xs, plainFrame[r].xs) << r;
    }
    EXPECT_FALSE(before.empty());
}

// Columns, the address and where the text pane starts, for fonts of several cell widths in
// windows of several widths.
TEST_F(HexViewTest, TheLayoutFollowsTheFontAndTheWindow) {
    struct Case {
        double cellWidth;
        int areaWidth;
        std::int32_t cols;
        int gridLeft;  // pixels: the text pane's first cell
    };
    const Case cases[] = {
        {8, 800, 22, 75 * 8},    // 100 cells: 22 bytes of 4 cells, the address, 2 group gaps
        {10, 800, 17, 60 * 10},  // 80 cells
        {7, 1000, 32, 106 * 7},  // 142 cells, 3 group gaps
        {12, 300, 4, 19 * 12},   // 25 cells
        {8, 40, 1, 10 * 8},      // narrower than one byte's row: one column all the same
    };
    toggle();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cellWidth);
        const std::string family = "Case " + std::to_string(n++);
        p().surface().metricsByFamily[family] = {c.cellWidth, 16};
        FontStyle font = p().surface().font();
        font.family = family;
        p().dialogs().fontAnswers.push_back(font);
        h.form.menuClick(MenuId::Edit, edit_item::kFont);
        p().window().resizeClient(c.areaWidth + 18, 20 * 16 + 20);
        EXPECT_EQ(s().CellWidth, static_cast<int>(c.cellWidth));
        EXPECT_EQ(s().Cols, c.cols);
        EXPECT_EQ(gridLeft(s()), std::min(c.gridLeft, c.areaWidth));
        EXPECT_EQ(p().surface().left, gridLeft(s()));
        EXPECT_EQ(p().hexPane().surface().width(), gridLeft(s()));
        EXPECT_EQ(p().hexPane().surface().font().family, family);
        const auto rows = hexFrame(SurfaceOp::Kind::Row);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(utf16ToUtf8(rows[0].text).substr(0, 6), "0000  ");
        EXPECT_EQ(rows[0].xs.back(), static_cast<int>((rows[0].text.size() - 1) * c.cellWidth));
    }
}

TEST_F(HexViewTest, TheMarkersAndTheSelectionShowOverTheSameBytesInBothPanes) {
    toggle();
    s().Markers[0] = {5, 0, kCursorColour, true};        // byte 5
    s().Markers[1] = {2, 1, kSelectionEndColour, true};  // byte 18
    GraphChange(s(), p());
    // Grid: cells of 8; hex pane: pair 5 at cell 6 + 15, pair 2 at cell 12.
    const auto gridBoxes = gridFrame(SurfaceOp::Kind::Box);
    const auto hexBoxes = hexFrame(SurfaceOp::Kind::Box);
    ASSERT_EQ(gridBoxes.size(), 2u);
    ASSERT_EQ(hexBoxes.size(), 2u);
    EXPECT_EQ(
        std::vector<int>({gridBoxes[0].x1, gridBoxes[0].y1, gridBoxes[0].x2, gridBoxes[0].y2}),
        std::vector<int>({40, 0, 48, 16}));
    EXPECT_EQ(std::vector<int>({hexBoxes[0].x1, hexBoxes[0].y1, hexBoxes[0].x2, hexBoxes[0].y2}),
              std::vector<int>({21 * 8, 0, 23 * 8, 16}));
    EXPECT_EQ(hexBoxes[0].colour, kCursorColour);
    EXPECT_EQ(std::vector<int>({hexBoxes[1].x1, hexBoxes[1].y1, hexBoxes[1].x2, hexBoxes[1].y2}),
              std::vector<int>({12 * 8, 16, 14 * 8, 32}));
    EXPECT_EQ(hexBoxes[1].colour, kSelectionEndColour);
    // Over two rows: along the top of each marker's cell to the right edge of the pane's bytes,
    // along its bottom to their left edge.
    const auto gridLines = gridFrame(SurfaceOp::Kind::Line);
    const auto hexLines = hexFrame(SurfaceOp::Kind::Line);
    ASSERT_EQ(gridLines.size(), 4u);
    ASSERT_EQ(hexLines.size(), 4u);
    EXPECT_EQ(gridLines[0].x2, 17 * 8);  // the text pane's width
    EXPECT_EQ(gridLines[1].x2, 0);
    EXPECT_EQ(std::vector<int>({hexLines[0].x1, hexLines[0].y1, hexLines[0].x2}),
              std::vector<int>({21 * 8, 0, 54 * 8}));
    EXPECT_EQ(std::vector<int>({hexLines[1].x1, hexLines[1].y1, hexLines[1].x2}),
              std::vector<int>({21 * 8, 16, 6 * 8}));
    // On one row: one box from the first marker's pair to the second's.
    s().Markers[1] = {9, 0, kSelectionEndColour, true};
    GraphChange(s(), p());
    const auto box = hexFrame(SurfaceOp::Kind::Box).front();
    EXPECT_EQ(std::vector<int>({box.x1, box.x2}), std::vector<int>({21 * 8, 34 * 8 + 16}));
    EXPECT_EQ(box.colour, kSelectionOutlineColour);
}

TEST_F(HexViewTest, ADoubleByteCharacterInTheLastColumnKeepsItsTwoCells) {
    toggle();
    // あ (82 A0) from column 15 into the next row; a kanji of two bytes within row 1.
    std::vector<std::uint8_t> bytes(0x1234, 'x');
    bytes[15] = 0x82;
    bytes[16] = 0xA0;
    bytes[18] = 0x88;
    bytes[19] = 0x9F;
    loadWhole(dir.write("b.txt", std::string(bytes.begin(), bytes.end())));
    const auto rows = gridFrame(SurfaceOp::Kind::Row);
    EXPECT_EQ(rows[0].text, std::u16string(15, u'x') + u"あ");
    EXPECT_EQ(rows[0].xs.back(), 15 * 8);
    EXPECT_GE(p().surface().width(), 17 * 8) << "room for the character's second cell";
    // The next row starts with the trail byte in a cell of its own, as the grid shows it.
    EXPECT_EQ(rows[1].xs[0], 0);
    EXPECT_EQ(rows[1].xs[2], 2 * 8);  // the kanji from column 2 over two cells
    EXPECT_EQ(utf16ToUtf8(hexFrame(SurfaceOp::Kind::Row)[0].text).substr(49), "78 82");
}

TEST_F(HexViewTest, TheAddressGrowsWithTheBuffer) {
    toggle();
    EXPECT_EQ(utf16ToUtf8(hexFrame(SurfaceOp::Kind::Row)[0].text).substr(0, 6), "0000  ");
    // A capacity past 0xFFFF needs a fifth digit: the pairs move right, a column goes.
    p().dialogs().inputAnswers.push_back("70000");
    h.form.menuClick(MenuId::File, file_item::kAddCapacity);
    EXPECT_EQ(s().LastIndex(), 0x1233 + 70000);
    EXPECT_EQ(s().Cols, 15);
    EXPECT_EQ(utf16ToUtf8(hexFrame(SurfaceOp::Kind::Row)[0].text).substr(0, 7), "00000  ");
    EXPECT_EQ(gridLeft(s()), (HexRowLayout{5, 15}.textCell() * 8));
}

TEST_F(HexViewTest, TheBytesPerRowSettingGivesItsColumnsBesideTheHexPane) {
    toggle();
    dir.write("VELDRAN.INI", "[Expressions]\nbin=8\nbig=8\n");
    loadWhole(dir.write("a.bin", letters(100)));
    // A row of 8 bytes beside 2 digits: 38 cells, and two more as for the grid.
    EXPECT_DOUBLE_EQ(p().window().outerWidthRequests.back(), ((38 + 2) * 8 + 18) * 15.0);
    EXPECT_EQ(s().Cols, 8);
    // A file whose address takes more digits than the buffer it replaces: the width is asked
    // for the new file's.
    loadWhole(dir.write("a.big", letters(0x12345)));
    EXPECT_DOUBLE_EQ(p().window().outerWidthRequests.back(), ((41 + 2) * 8 + 18) * 15.0);
    EXPECT_EQ(s().Cols, 8);
    EXPECT_EQ(utf16ToUtf8(hexFrame(SurfaceOp::Kind::Row)[1].text).substr(0, 7), "00008  ");
}

TEST(HexViewSettingTest, TheSettingsFileCanStartWithTheHexViewOn) {
    for (const char* value : {"True", "1", "False", "no such word"}) {
        SCOPED_TRACE(value);
        fake::TempDir dir;
        dir.write("VELDRAN.INI", std::string("[Initialize]\nHexView=") + value + "\n");
        fake::Harness h(dir.path());
        h.platform.window().resizeToGrid(73, 20);
        h.form.Form_Load();
        const bool on = std::string(value) == "True" || std::string(value) == "1";
        EXPECT_EQ(h.state().HexView, on);
        EXPECT_EQ(h.platform.menus().isChecked(MenuId::Option, option_item::kHexView), on);
        EXPECT_EQ(h.platform.hexPane().isShown(), on);
        EXPECT_EQ(h.state().Cols, (on ? 16 : 73));
    }
}

// What a screen reader reads in the hex pane: the rows as drawn, the caret on the cursor's pair.
TEST_F(HexViewTest, TheHexPaneReadsAsItsRowsWithTheCaretAndSelection) {
    toggle();
    const auto text = [&] { return p().hexPane().surface().screenText(); };
    // The rows of the pane's 320 pixels; the row below them is drawn out of sight.
    ASSERT_EQ(text().lineCount(), 20);
    EXPECT_EQ(utf16ToUtf8(text().text().substr(0, 59)),
              "0000  41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50\n0010");
    EXPECT_EQ(text().caret(), -1);
    constexpr int kLine = 55;  // 54 cells and the line break

    s().Markers[0] = {9, 1, kCursorColour, true};  // byte 25: pair 9 at cell 34 of line 1
    GraphChange(s(), p());
    EXPECT_EQ(text().caret(), kLine + 34);
    EXPECT_EQ(text().caretAddress(), 25);
    EXPECT_EQ(text().caretByte(), 'Z');
    EXPECT_EQ(text().caretNibble(), 0);
    EXPECT_EQ(text().characterBox(kLine + 34), (TextBox{34 * 8, 16, 8, 16}));
    s().Markers[1] = {1, 0, kSelectionEndColour, true};  // from byte 1 to byte 25 included
    GraphChange(s(), p());
    EXPECT_EQ(text().selectionStart(), 9);
    EXPECT_EQ(text().selectionEnd(), kLine + 36);
    // Scrolled away: no caret, the selection from the top of the text.
    p().slider().setValue(5);
    EXPECT_EQ(text().caret(), -1);
    EXPECT_TRUE(text().hasCursor());
    EXPECT_EQ(text().selectionStart(), 0);
    EXPECT_EQ(text().selectionEnd(), 0);
    // The last row holds 4 bytes (0x1230 to 0x1233); the lines end with it.
    p().slider().setValue(p().slider().max());
    const std::string all = utf16ToUtf8(text().text());
    EXPECT_EQ(all.substr(all.rfind('\n') + 1), "1230  43 44 45 46");
}

}  // namespace
}  // namespace veldran
