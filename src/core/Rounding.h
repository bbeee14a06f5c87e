// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace veldran {

// Rounds to the nearest whole number, a half to the even neighbour; no value when the result
// does not fit a signed 32-bit integer (or is not a number).
[[nodiscard]] inline std::optional<std::int32_t> roundHalfEven32(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::nearbyint(value);  // the default rounding mode is to nearest, ties even
    if (r < static_cast<double>(std::numeric_limits<std::int32_t>::min()) ||
        r > static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(r);
}

// The same for a signed 64-bit result, such as a byte index.
[[nodiscard]] inline std::optional<std::int64_t> roundHalfEven64(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double r = std::nearbyint(value);
    // 2^63 itself is the first double past the range; -2^63 is the last one in it.
    constexpr double kLimit = 9223372036854775808.0;
    if (r < -kLimit || r >= kLimit) return std::nullopt;
    return static_cast<std::int64_t>(r);
}

// The same for a value known to be in range, such as a measured pixel size; saturates otherwise.
[[nodiscard]] inline std::int32_t roundPixels(double value) {
    if (auto r = roundHalfEven32(value)) return *r;
    return value < 0 ? std::numeric_limits<std::int32_t>::min()
                     : std::numeric_limits<std::int32_t>::max();
}

}  // namespace veldran
