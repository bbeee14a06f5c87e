// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SurfaceFrame.h"

#include <algorithm>
#include <cstdint>

namespace veldran {

void SurfaceFrame::reset(bool cleared) {
    rowCount_ = 0;
    marks_.clear();
    cleared_ = cleared;
}

void SurfaceFrame::addRow(int y, std::u16string_view text, std::span<const int> xs) {
    if (rowCount_ == rows_.size()) rows_.emplace_back();
    Row& row = rows_[rowCount_++];
    row.y = y;
    row.text.assign(text);
    row.xs.assign(xs.begin(), xs.end());
}

void SurfaceFrame::addMark(const Mark& mark) {
    marks_.push_back(mark);
    marks_.back().rowsBefore = rowCount_;
}

void SurfaceFrame::append(const SurfaceFrame& later) {
    std::size_t next = 0;
    const auto rowsUpTo = [&](std::size_t end) {
        for (; next < end; ++next) {
            const Row& row = later.rows_[next];
            addRow(row.y, row.text, row.xs);
        }
    };
    for (const Mark& mark : later.marks_) {
        rowsUpTo(mark.rowsBefore);
        addMark(mark);
    }
    rowsUpTo(later.rowCount_);
}

ScanSpan markScanlines(const SurfaceFrame::Mark& mark, int height) {
    // 64-bit: the coordinates may be anywhere in int's range.
    const std::int64_t top = std::min(mark.y1, mark.y2);
    const std::int64_t bottom = std::int64_t{std::max(mark.y1, mark.y2)} + 1;
    return {static_cast<int>(std::clamp<std::int64_t>(top, 0, height)),
            static_cast<int>(std::clamp<std::int64_t>(bottom, 0, height))};
}

}  // namespace veldran
