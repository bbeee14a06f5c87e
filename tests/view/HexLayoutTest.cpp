// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/HexLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace veldran {
namespace {

TEST(HexLayoutTest, TheAddressHasTheDigitsOfTheLastIndex) {
    const std::pair<std::int64_t, std::int32_t> cases[] = {
        {0, 1},
        {15, 1},
        {16, 2},
        {255, 2},
        {256, 3},
        {0xFFFF, 4},
        {0x10000, 5},
        {0x7FFFFFFE, 8},
        {-1, 1},  // before the first buffer
        {std::int64_t{1} << 32, 9},
    };
    for (const auto& [last, digits] : cases) EXPECT_EQ(addressDigits(last), digits) << last;
}

// One row of 10 bytes with a two-digit address, cell by cell: what a cell maps to, '.' for no
// byte, '0' to '9' for a pair's column (its blanks after it included), 'a' to 'k' for the text
// pane's columns 0 to 10.
//   address, 2 blanks, 8 pairs of 3 cells (a blank more after the 8th), 2 more pairs,
//   2 blanks, 10 text cells and the one after them.
constexpr const char* kRowOfTen = "....000111222333444555666777788899..abcdefghijk...";

TEST(HexLayoutTest, EveryCellOfARowMapsToItsPairOrTextCellOrToNothing) {
    const HexRowLayout layout{2, 10};
    const std::string picture = kRowOfTen;
    for (std::size_t cell = 0; cell < picture.size(); ++cell) {
        const char c = picture[cell];
        HexCell want;
        if (c >= '0' && c <= '9') want = {HexPart::Pair, c - '0'};
        if (c >= 'a' && c <= 'k') want = {HexPart::Text, c - 'a'};
        const HexCell got = hexCellAt(layout, static_cast<std::int64_t>(cell));
        EXPECT_EQ(got.part, want.part) << "cell " << cell;
        EXPECT_EQ(got.col, want.col) << "cell " << cell;
    }
    EXPECT_EQ(hexCellAt(layout, -1).part, HexPart::None);
    EXPECT_EQ(layout.rowCells(), 47);
    EXPECT_EQ(layout.textCell(), 36);
}

TEST(HexLayoutTest, PairsStandThreeCellsApartWithABlankMoreAfterEachEight) {
    const HexRowLayout layout{4, 16};
    const std::pair<std::int64_t, std::int64_t> pairs[] = {
        {0, 6}, {1, 9}, {7, 27}, {8, 31}, {15, 52},
    };
    for (const auto& [col, cell] : pairs) EXPECT_EQ(layout.pairCell(col), cell) << col;
    EXPECT_EQ(layout.pairsEnd(), 54);
    EXPECT_EQ(layout.textCell(), 56);
    EXPECT_EQ(layout.rowCells(), 73);  // 16 text cells and the one after them
}

// The most columns whose row fits, for every width up to a few hundred cells: checked against
// the rows themselves, one column more never fitting.
TEST(HexLayoutTest, ColumnsAreTheMostWhoseRowFits) {
    for (const std::int32_t digits : {1, 4, 8}) {
        for (std::int64_t cells = 0; cells < 400; ++cells) {
            const std::int64_t cols = hexColsForCells(cells, digits);
            ASSERT_GE(cols, 1);
            if (cols > 1) {
                EXPECT_LE((HexRowLayout{digits, cols}.rowCells()), cells) << cells;
            }
            EXPECT_GT((HexRowLayout{digits, cols + 1}.rowCells()), cells) << cells;
        }
    }
    EXPECT_EQ(hexColsForCells(73, 4), 16);
    EXPECT_EQ(hexColsForCells(72, 4), 15);
    EXPECT_EQ(hexColsForCells(5, 4), 1);  // narrower than one byte's row: still one column
}

}  // namespace
}  // namespace veldran
