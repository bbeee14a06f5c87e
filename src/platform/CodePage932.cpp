// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/CodePage932.h"

#include <cstddef>

#include "platform/Iconv.h"
#include "platform/Utf.h"

namespace veldran {

namespace {

// The one UTF-16 unit iconv gives for `length` Shift_JIS bytes, or nothing when the bytes are
// not exactly one BMP character.
bool decodeOne(Iconv& toUtf16, const unsigned char* bytes, std::size_t length, char16_t& result) {
    char out[8];
    const auto n =
        toUtf16.convertInto(std::string_view(reinterpret_cast<const char*>(bytes), length), out);
    if (n != 2u) return false;
    result = static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                   (static_cast<unsigned char>(out[1]) << 8));
    return true;
}

}  // namespace

const CodePage932& CodePage932::instance() {
    static const CodePage932 shared;
    return shared;
}

CodePage932::CodePage932() : double_(kLeadCount * 256, kSubstitute), reverse_(0x10000, kNoCode) {
    for (char16_t& c : single_) c = kSubstitute;

    Iconv toUtf16("UTF-16LE", "CP932");
    Iconv fromUtf16("CP932", "UTF-16LE");
    if (!toUtf16.ok() || !fromUtf16.ok()) {
        // Without the gconv module only the parts that need no table survive.
        for (int b = 0; b < 0x80; ++b) single_[b] = static_cast<char16_t>(b);
        for (int b = 0xA1; b <= 0xDF; ++b) single_[b] = static_cast<char16_t>(0xFF61 + b - 0xA1);
        for (int b = 0; b < 256; ++b) {
            if (single_[b] != kSubstitute) reverse_[single_[b]] = static_cast<std::uint16_t>(b);
        }
        return;
    }

    for (int b = 0; b < 256; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        char16_t c;
        if (!isLeadByte(byte) && decodeOne(toUtf16, &byte, 1, c)) single_[b] = c;
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLeadByte(static_cast<std::uint8_t>(lead))) continue;
        const int slot = leadSlot(static_cast<std::uint8_t>(lead));
        for (int trail = 0; trail < 256; ++trail) {
            const unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                            static_cast<unsigned char>(trail)};
            char16_t c;
            if (decodeOne(toUtf16, bytes, 2, c)) {
                double_[slot * 256 + trail] = c;
            }
        }
    }

    // iconv decides which of the duplicate codes (NEC and IBM rows) a character gets, and it also
    // maps the JIS-style characters Linux input methods type (U+301C, U+2212, U+00A5, ...).
    for (unsigned u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const char in[2] = {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
        char converted[8];
        const std::size_t n = fromUtf16.convertInto(std::string_view(in, 2), converted).value_or(0);
        const auto* out = reinterpret_cast<const unsigned char*>(converted);
        if (n == 1 && !isLeadByte(out[0])) {
            reverse_[u] = out[0];
        } else if (n == 2 && isLeadByte(out[0])) {
            reverse_[u] = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
        }
    }
}

std::u16string CodePage932::decode(std::span<const std::uint8_t> bytes) const {
    std::u16string text(bytes.size(), u'\0');
    text.resize(decodeInto(bytes, text.data()));
    return text;
}

std::size_t CodePage932::decodeInto(std::span<const std::uint8_t> bytes, char16_t* out) const {
    char16_t* const start = out;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        if (!isLeadByte(b)) {
            *out++ = single_[b];
            continue;
        }
        if (i + 1 < n) {
            const std::uint8_t trail = bytes[i + 1];
            const char16_t c = pair(b, trail);
            // 0x81 0x45 is U+30FB itself, the one code that character has.
            if (c != kSubstitute || reverse_[kSubstitute] == (b << 8 | trail)) {
                *out++ = c;
                ++i;
                continue;
            }
        }
        *out++ = kSubstitute;
    }
    return static_cast<std::size_t>(out - start);
}

std::vector<std::uint8_t> CodePage932::encode(std::u16string_view text) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 2);
    encodeEach(
        text.size(), [&](std::size_t i) { return text[i]; },
        [&](std::uint8_t b) {
            bytes.push_back(b);
            return true;
        });
    return bytes;
}

std::vector<std::uint8_t> CodePage932::encodeUtf8(std::string_view text) const {
    return encode(utf8ToUtf16(text));
}

}  // namespace veldran
