// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A model of the surface's image for the frame record and the scroll plan: each scanline holds
// what was drawn across it since it was last black, in the order it was drawn. A row inks only
// its band's scanlines, each its own part of the row; a mark inks the scanlines markScanlines
// gives. Two images are equal when every scanline saw the same drawing.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/ScrollPlan.h"
#include "platform/SurfaceFrame.h"

namespace veldran::scanlines {

using Scanline = std::vector<std::string>;
using Image = std::vector<Scanline>;

[[nodiscard]] inline std::string rowInk(const SurfaceFrame::Row& row, int line) {
    std::string ink = "row " + std::to_string(line) + ":";
    for (const char16_t unit : row.text) ink += std::to_string(unit) + ",";
    ink += "@";
    for (const int x : row.xs) ink += std::to_string(x) + ",";
    return ink;
}

[[nodiscard]] inline std::string markInk(const SurfaceFrame::Mark& m) {
    return std::string(m.box ? "box " : "line ") + std::to_string(m.x1) + "," +
           std::to_string(m.y1) + " " + std::to_string(m.x2) + "," + std::to_string(m.y2) + " " +
           std::to_string(m.colour);
}

// Draws `frame` over `image` in the order it was told, leaving out the rows `skip` marks.
inline void draw(Image& image, const SurfaceFrame& frame, int bandHeight,
                 const std::vector<char>* skip = nullptr) {
    const int height = static_cast<int>(image.size());
    const auto rows = frame.rows();
    std::size_t next = 0;
    const auto rowsUpTo = [&](std::size_t end) {
        for (; next < end; ++next) {
            if (skip != nullptr && (*skip)[next] != 0) continue;
            const SurfaceFrame::Row& row = rows[next];
            for (int line = 0; line < bandHeight; ++line) {
                const long long y = static_cast<long long>(row.y) + line;
                if (y >= 0 && y < height)
                    image[static_cast<std::size_t>(y)].push_back(rowInk(row, line));
            }
        }
    };
    for (const SurfaceFrame::Mark& mark : frame.marks()) {
        rowsUpTo(mark.rowsBefore);
        const ScanSpan span = markScanlines(mark, height);
        for (int y = span.top; y < span.bottom; ++y)
            image[static_cast<std::size_t>(y)].push_back(markInk(mark));
    }
    rowsUpTo(rows.size());
}

// The image a frame that starts with a clear leaves.
[[nodiscard]] inline Image render(const SurfaceFrame& frame, int bandHeight, int height) {
    Image image(static_cast<std::size_t>(height));
    draw(image, frame, bandHeight);
    return image;
}

}  // namespace veldran::scanlines
