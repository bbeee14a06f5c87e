// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/SliderScale.h"

#include <algorithm>

namespace veldran {
namespace {

// a * b / c rounded to the nearest, for 0 <= a, b, c and a * b / c within 64 bits: the product
// needs 128.
__extension__ using Wide = unsigned __int128;

std::int64_t scaled(std::int64_t a, std::int64_t b, std::int64_t c) {
    const Wide product = static_cast<Wide>(a) * static_cast<Wide>(b);
    return static_cast<std::int64_t>((product + static_cast<Wide>(c / 2)) / static_cast<Wide>(c));
}

}  // namespace

int SliderScale::positionFor(std::int64_t value) const {
    value = std::clamp<std::int64_t>(value, 0, maximum_);
    if (isIdentity()) return static_cast<int>(value);
    return static_cast<int>(scaled(value, kPositions, maximum_));
}

std::int64_t SliderScale::valueFor(int position) const {
    const std::int64_t p = std::clamp<std::int64_t>(position, 0, positions());
    if (isIdentity()) return p;
    return scaled(p, maximum_, kPositions);
}

}  // namespace veldran
