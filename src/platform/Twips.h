// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Twips are 1/1440 inch: the window's, the panels' and the status font's sizes are given in them,
// so that they scale with the screen's logical DPI (15 twips a pixel at 96 DPI).

#include <algorithm>
#include <cmath>

namespace veldran {

[[nodiscard]] inline double twipsPerPixel(double dotsPerInch) {
    return 1440.0 / dotsPerInch;
}

// Whole pixels, a half to the even neighbour, kept within what an int holds whatever the input.
[[nodiscard]] inline int twipsToPixels(double twips, double twipsPerPixel) {
    const double pixels = std::nearbyint(twips / twipsPerPixel);
    if (std::isnan(pixels)) return 0;
    return static_cast<int>(std::clamp(pixels, -1e9, 1e9));
}

}  // namespace veldran
