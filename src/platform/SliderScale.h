// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A track bar's range of 64-bit values (rows) onto the int positions of a widget: one position
// per value while the values fit, beyond that proportionally, the first value at the first
// position and the last at the last.

#include <climits>
#include <cstdint>

namespace veldran {

class SliderScale {
public:
    static constexpr std::int64_t kPositions = INT_MAX;

    explicit SliderScale(std::int64_t maximum) : maximum_(maximum < 0 ? 0 : maximum) {}

    [[nodiscard]] bool isIdentity() const { return maximum_ <= kPositions; }
    // The widget's maximum.
    [[nodiscard]] int positions() const {
        return static_cast<int>(isIdentity() ? maximum_ : kPositions);
    }
    // The nearest position to a value, and the nearest value to a position. A position goes to
    // a value and back to itself.
    [[nodiscard]] int positionFor(std::int64_t value) const;
    [[nodiscard]] std::int64_t valueFor(int position) const;

private:
    std::int64_t maximum_;
};

}  // namespace veldran
