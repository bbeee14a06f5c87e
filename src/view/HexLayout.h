// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A row of the hex view, in cells from the left edge of the drawing area: numbers in, numbers
// out. The row reads
//
//     0001F0  4F 5A 90 00 03 00 00 00  04 00 00 00 FF FF 00 00  MZ.............
//     ^address ^pair 0               ^a blank more after every 8th  ^the text pane
//
// The address has as many hexadecimal digits as the last index needs; two blanks follow it;
// each pair has a blank after it (two after every eighth and after the last); the text pane's
// Cols cells follow, and one more for the second cell of a double-byte character that starts
// in the last column. The hex pane covers everything left of the text pane.

#include <cstdint>

namespace veldran {

inline constexpr std::int64_t kAddressGapCells = 2;  // blanks between the address and pair 0
inline constexpr std::int64_t kPaneGapCells = 2;     // blanks between the last pair and the text
inline constexpr std::int64_t kPairsPerGroup = 8;    // a blank more after each group of pairs

// Hexadecimal digits of the largest address: 1 for a buffer of up to 16 bytes.
[[nodiscard]] std::int32_t addressDigits(std::int64_t lastIndex);

struct HexRowLayout {
    std::int32_t digits = 1;  // of the address
    std::int64_t cols = 1;    // bytes per row

    // The cell of the first digit of pair `col`.
    [[nodiscard]] std::int64_t pairCell(std::int64_t col) const;
    // One past the last pair's second digit: where the blanks before the text pane begin.
    [[nodiscard]] std::int64_t pairsEnd() const { return pairCell(cols - 1) + 2; }
    // The first cell of the text pane, and the width of the hex pane in cells.
    [[nodiscard]] std::int64_t textCell() const { return pairsEnd() + kPaneGapCells; }
    // Every cell of a row, the text pane's extra cell included.
    [[nodiscard]] std::int64_t rowCells() const { return textCell() + cols + 1; }
};

// The most bytes per row whose hex row fits `areaCells` cells; at least 1.
[[nodiscard]] std::int64_t hexColsForCells(std::int64_t areaCells, std::int32_t digits);

// What lies under cell `cell` of a hex row (negative cells lie left of the area).
enum class HexPart {
    None,  // the address, a blank before the pairs, the blanks before the text, or past the row
    Pair,  // pair `col`, the blanks after it included
    Text,  // text cell `col`, from 0 to cols (the extra cell shows the next row's first byte)
};
struct HexCell {
    HexPart part = HexPart::None;
    std::int64_t col = -1;
    bool operator==(const HexCell&) const = default;
};
[[nodiscard]] HexCell hexCellAt(const HexRowLayout& layout, std::int64_t cell);

}  // namespace veldran
