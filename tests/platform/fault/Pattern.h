// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Content that differs at every position, shared by the file tests and the save helper they run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldran::fault {

[[nodiscard]] inline std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    }
    return bytes;
}

}  // namespace veldran::fault
