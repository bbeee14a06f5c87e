// SPDX-License-Identifier: GPL-3.0-or-later

// Hexadecimal text from the user and from the clipboard: the byte pattern of the search prompt
// and the pairs of a hexadecimal paste. Whatever reads must read back the same from the text the
// program writes of it, and the paste's reader never writes past the room it is given.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/BytePattern.h"
#include "input/HexTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace veldran;
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    if (const auto pattern = parseBytePattern(answer)) {
        if (parseBytePattern(bytePatternText(*pattern)) != pattern) __builtin_trap();
    }

    // The same bytes as UTF-16 units, low byte first, read into a little room.
    std::u16string text(size / 2, u'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    std::vector<std::uint8_t> room(size % 7);
    const auto pairs = readHexPairs(text, room);
    if (!pairs || *pairs > room.size()) return 0;
    std::u16string written(hexTextLength(*pairs), u'\0');
    if (formatHexPairs(std::span(room).first(*pairs), written.data()) != written.size())
        __builtin_trap();
    std::vector<std::uint8_t> again(*pairs);
    if (readHexPairs(written, again) != pairs ||
        again != std::vector(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(*pairs)))
        __builtin_trap();
    return 0;
}
