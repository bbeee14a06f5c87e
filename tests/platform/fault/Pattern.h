// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Content that differs at every position, and content with a few edits, shared by the file tests
// and the save helper they run.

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

// `old` with a few bytes changed, far apart: a byte in the first page, one in the middle, the
// last byte; so that a rewrite in place writes three pages of it, or one of a file of one page.
[[nodiscard]] inline std::vector<std::uint8_t> editedBytes(std::vector<std::uint8_t> old) {
    if (old.empty()) return old;
    for (const std::size_t at : {std::size_t{1}, old.size() / 2, old.size() - 1}) {
        if (at < old.size()) old[at] = static_cast<std::uint8_t>(old[at] ^ 0x5A);
    }
    return old;
}

}  // namespace veldran::fault
