// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/BytePattern.h"

#include <algorithm>

#include "core/HexText.h"

namespace veldran {

BytePattern BytePattern::exactly(std::span<const std::uint8_t> bytes) {
    return {{bytes.begin(), bytes.end()}, std::vector<std::uint8_t>(bytes.size(), 0xFF)};
}

bool BytePattern::hasAnyByte() const {
    return std::find(mask.begin(), mask.end(), 0) != mask.end();
}

std::optional<BytePattern> parseBytePattern(std::string_view text) {
    BytePattern pattern;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (hex::isBlank(c)) {
            ++i;
            continue;
        }
        if (i + 1 == text.size()) return std::nullopt;  // half a pair
        const auto d = static_cast<unsigned char>(text[i + 1]);
        if (c == '?' && d == '?') {
            pattern.bytes.push_back(0);
            pattern.mask.push_back(0);
        } else {
            const int high = hex::digitValue(c);
            const int low = hex::digitValue(d);
            if (high < 0 || low < 0) return std::nullopt;
            pattern.bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
            pattern.mask.push_back(0xFF);
        }
        i += 2;
    }
    if (std::find(pattern.mask.begin(), pattern.mask.end(), 0xFF) == pattern.mask.end()) {
        return std::nullopt;  // empty, or nothing but "??"
    }
    return pattern;
}

std::string bytePatternText(const BytePattern& pattern) {
    std::string text;
    text.reserve(pattern.size() * 3);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (i > 0) text.push_back(' ');
        if (pattern.mask[i] == 0) {
            text += "??";
        } else {
            text.push_back(hex::kDigits[pattern.bytes[i] >> 4]);
            text.push_back(hex::kDigits[pattern.bytes[i] & 0xF]);
        }
    }
    return text;
}

}  // namespace veldran
