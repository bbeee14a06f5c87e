// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/HexLayout.h"

#include <algorithm>

namespace veldran {

std::int32_t addressDigits(std::int64_t lastIndex) {
    std::int32_t digits = 1;
    for (auto v = static_cast<std::uint64_t>(std::max<std::int64_t>(lastIndex, 0)); v > 0xF;
         v >>= 4)
        ++digits;
    return digits;
}

std::int64_t HexRowLayout::pairCell(std::int64_t col) const {
    return digits + kAddressGapCells + 3 * col + col / kPairsPerGroup;
}

std::int64_t hexColsForCells(std::int64_t areaCells, std::int32_t digits) {
    // A row costs 4 cells a byte and one more a group: start from that estimate, then step to
    // the exact answer, which lies within a step or two of it.
    const std::int64_t fixed = digits + kAddressGapCells + kPaneGapCells + 1;
    std::int64_t cols =
        std::max<std::int64_t>((areaCells - fixed) * kPairsPerGroup / (4 * kPairsPerGroup + 1), 1);
    const auto fits = [&](std::int64_t c) {
        return HexRowLayout{digits, c}.rowCells() <= areaCells;
    };
    while (cols > 1 && !fits(cols)) --cols;
    while (fits(cols + 1)) ++cols;
    return cols;
}

HexCell hexCellAt(const HexRowLayout& layout, std::int64_t cell) {
    const std::int64_t first = layout.pairCell(0);
    if (cell >= first && cell < layout.pairsEnd()) {
        // Groups of 8 pairs take 25 cells, the blank after the group included.
        constexpr std::int64_t kGroupCells = 3 * kPairsPerGroup + 1;
        const std::int64_t group = (cell - first) / kGroupCells;
        const std::int64_t within = (cell - first) % kGroupCells;
        const std::int64_t col = std::min(
            group * kPairsPerGroup + std::min(within / 3, kPairsPerGroup - 1), layout.cols - 1);
        return {HexPart::Pair, col};
    }
    const std::int64_t text = cell - layout.textCell();
    if (text >= 0 && text <= layout.cols) return {HexPart::Text, text};
    return {};
}

}  // namespace veldran
