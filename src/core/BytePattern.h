// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A run of bytes to search for, in which some places may stand for any byte, and the way the
// user writes one: "7F 45 ?? 46".

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldran {

struct BytePattern {
    std::vector<std::uint8_t> bytes;  // 0 where any byte will do
    std::vector<std::uint8_t> mask;   // 0xFF where the byte must be bytes[i], 0 for any byte

    // Every byte as given, none of them any byte.
    [[nodiscard]] static BytePattern exactly(std::span<const std::uint8_t> bytes);
    [[nodiscard]] std::size_t size() const { return bytes.size(); }
    [[nodiscard]] bool empty() const { return bytes.empty(); }
    [[nodiscard]] bool hasAnyByte() const;
    bool operator==(const BytePattern&) const = default;
};

// Pairs of hexadecimal digits in either case, or "??" for any byte, with blanks (spaces, tabs,
// line feeds) anywhere between the pairs, never within one. Nothing for any other text, and for
// one without at least one byte that is not "??".
[[nodiscard]] std::optional<BytePattern> parseBytePattern(std::string_view text);

// The pattern as parseBytePattern reads it back: upper-case pairs and "??", single blanks.
[[nodiscard]] std::string bytePatternText(const BytePattern& pattern);

}  // namespace veldran
