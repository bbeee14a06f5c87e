// SPDX-License-Identifier: GPL-3.0-or-later

// Arbitrary bytes through the code page converter and the UTF-8 reader.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage932.h"
#include "platform/Utf.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using veldran::CodePage932;
    const CodePage932& cp = CodePage932::instance();
    const std::span<const std::uint8_t> bytes(data, size);

    // Every byte gives at most one character, every character at most two bytes, and what the
    // code page decoded encodes back to bytes that decode to the same text.
    const std::u16string text = cp.decode(bytes);
    check(text.size() <= size);
    const std::vector<std::uint8_t> encoded = cp.encode(text);
    check(encoded.size() <= 2 * text.size());
    check(cp.decode(encoded) == text);

    const std::string_view utf8(reinterpret_cast<const char*>(data), size);
    const std::u16string utf16 = veldran::utf8ToUtf16(utf8);
    check(utf16.size() <= size);
    const std::string back = veldran::utf16ToUtf8(utf16);
    check(veldran::isValidUtf8(back));
    if (veldran::isValidUtf8(utf8)) check(back == utf8);
    check(cp.encodeUtf8(utf8).size() <= 2 * utf16.size());

    // The same bytes read as UTF-16 units, lone surrogates and all.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
    }
    check(veldran::isValidUtf8(veldran::utf16ToUtf8(units)));
    check(cp.encode(units).size() <= 2 * units.size());
    return 0;
}
