// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace veldran {

// Scanlines [top, bottom).
struct ScanSpan {
    int top = 0;
    int bottom = 0;

    [[nodiscard]] bool empty() const { return bottom <= top; }
    bool operator==(const ScanSpan&) const = default;
};

// What the surface was told to draw, in the order it was told: rows of text, then lines and
// boxes interleaved with them. A frame that starts with a clear describes the whole image.
class SurfaceFrame {
public:
    struct Row {
        int y = 0;
        std::u16string text;
        std::vector<int> xs;  // as many as text has units

        [[nodiscard]] bool sameContent(const Row& other) const {
            return text == other.text && xs == other.xs;
        }
    };
    struct Mark {
        bool box = false;  // a box outline through both corners, else a line towards (x2, y2)
        int x1 = 0;
        int y1 = 0;
        int x2 = 0;
        int y2 = 0;
        Colour colour = 0;
        std::size_t rowsBefore = 0;  // rows told before this mark, which lie under it
    };

    // Forgets what was told; `cleared` says whether the image is black underneath it.
    void reset(bool cleared);
    void addRow(int y, std::u16string_view text, std::span<const int> xs);
    void addMark(const Mark& mark);
    // What `later` was told after this frame, drawn over it.
    void append(const SurfaceFrame& later);

    [[nodiscard]] bool cleared() const { return cleared_; }
    [[nodiscard]] bool empty() const { return rowCount_ == 0 && marks_.empty(); }
    [[nodiscard]] std::span<const Row> rows() const { return {rows_.data(), rowCount_}; }
    [[nodiscard]] std::span<const Mark> marks() const { return marks_; }

private:
    // Only the first rowCount_ rows are in use; the rest keep their storage for the next frame.
    std::vector<Row> rows_;
    std::size_t rowCount_ = 0;
    std::vector<Mark> marks_;
    bool cleared_ = false;
};

// Scanlines of an image `height` tall that a mark can set (a superset: a line's end point and
// the box edges' corners are counted whether or not they are set).
[[nodiscard]] ScanSpan markScanlines(const SurfaceFrame::Mark& mark, int height);

}  // namespace veldran
