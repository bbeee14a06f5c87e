// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

#include "platform/SurfaceFrame.h"

namespace veldran {

// How to turn an image that holds exactly `shown` into one that holds `next` (a frame that
// starts with a clear) by moving scanlines instead of drawing them again.
//
// Each row's ink is kept within its band, [y, y + bandHeight), so where the bands of a frame do
// not overlap, a band's pixels are black, its own row's ink and whatever marks cross it, in the
// order told. A band of `next` is moved when a row of `shown` had the same content (all at one
// shift), its band inside the image and crossed by no mark, and no mark of `next` lies under the
// new row: the marks, drawn again over it afterwards, then leave it as a full redraw would.
// Every other scanline is cleared and drawn again from the rows that reach it.
struct ScrollPlan {
    int shift = 0;           // pixels the moved scanlines go down by; negative goes up
    std::vector<char> kept;  // per row of `next`: its band is moved (or left), not drawn
    int keptRows = 0;
    std::vector<ScanSpan> moves;   // destination scanlines, top to bottom; empty when shift is 0
    std::vector<ScanSpan> redraw;  // scanlines to clear and draw, top to bottom
};

// False when nothing can be kept; `plan` then holds nothing useful.
[[nodiscard]] bool planScroll(const SurfaceFrame& shown, const SurfaceFrame& next, int bandHeight,
                              int imageHeight, ScrollPlan& plan);

}  // namespace veldran
