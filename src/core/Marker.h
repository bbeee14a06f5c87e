// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

#include "platform/Colour.h"

namespace veldran {

// The cursor (marker 0) or the selection end (marker 1), as a grid position.
struct Marker {
    std::int32_t Col = 0;  // 0 to Cols - 1
    std::int64_t Row = 0;  // absolute row, counted from the first row of the buffer
    Colour Color = 0;      // 0xBBGGRR of the marker's box
    bool Active = false;
};

inline constexpr Colour kCursorColour = 0xFFFFFF;            // white
inline constexpr Colour kSelectionEndColour = 0x0000FF;      // red
inline constexpr Colour kSelectionOutlineColour = 0xFF0000;  // blue

}  // namespace veldran
