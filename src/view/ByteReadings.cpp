// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/ByteReadings.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "core/Markers.h"
#include "core/NumberText.h"
#include "platform/CodePage932.h"
#include "platform/Utf.h"
#include "view/BringIn.h"

namespace veldran {
namespace {

constexpr std::size_t kMostBytes = 8;

std::string shortOf(std::size_t remaining) {
    return "（残り " + std::to_string(remaining) + " バイト）";
}

std::string twoDigits(std::uint8_t b) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[b >> 4], kDigits[b & 0xF]};
}

std::string bytesInBrackets(std::span<const std::uint8_t> bytes) {
    std::string text = "(";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += twoDigits(bytes[i]);
    }
    return text + ")";
}

// The first `size` bytes as an unsigned number in the byte order asked.
std::uint64_t unsignedOf(std::span<const std::uint8_t> bytes, std::size_t size, bool bigEndian) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[bigEndian ? i : size - 1 - i];
        v = v << 8 | b;
    }
    return v;
}

std::int64_t signedOf(std::uint64_t v, std::size_t size) {
    const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
    // Two's complement of `size` bytes, sign-extended: (v ^ sign) - sign wraps as it should.
    return static_cast<std::int64_t>((v ^ sign) - sign);
}

template <class Float>
std::string floatText(Float f) {
    if (std::isnan(f)) return "NaN";
    if (std::isinf(f)) return f < 0 ? "-inf" : "inf";
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, f);
    return error == std::errc() ? std::string(text, end) : std::string();
}

std::string shiftJisText(std::span<const std::uint8_t> bytes) {
    const std::uint8_t b = bytes[0];
    if (b < 0x20 || b == 0x7F) return "制御コード " + bytesInBrackets(bytes.first(1));
    const CodePage932& cp = CodePage932::instance();
    if (CodePage932::isLeadByte(b)) {
        if (bytes.size() < 2) return shortOf(bytes.size());
        const char16_t c = cp.pair(b, bytes[1]);
        const std::string code = bytesInBrackets(bytes.first(2));
        if (c == CodePage932::kSubstitute) return "未定義 " + code;
        return utf16ToUtf8(std::u16string(1, c)) + " " + code;
    }
    if (!cp.isMappedSingle(b)) return "未定義 " + bytesInBrackets(bytes.first(1));
    return utf16ToUtf8(std::u16string(1, cp.single(b))) + " " + bytesInBrackets(bytes.first(1));
}

std::string codePointText(char32_t c) {
    std::string hex = upperHex(c);
    if (hex.size() < 4) hex.insert(0, 4 - hex.size(), '0');
    return "U+" + hex;
}

// The character of the UTF-8 sequence that starts at bytes[0], as a strict decoder reads it: no
// overlong forms, no surrogates, nothing above U+10FFFF.
std::string utf8Text(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t end = 0;
    bool valid = true;
    const char32_t c = readUtf8(text, end, valid);
    if (!valid) {
        const std::uint8_t lead = bytes[0];
        if (lead < 0xC2 || lead > 0xF4) return "未定義 " + bytesInBrackets(bytes.first(1));
        if (end >= bytes.size()) return shortOf(bytes.size());
        return "未定義 " + bytesInBrackets(bytes.first(end + 1));  // with the byte that broke it
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return "制御コード " + codePointText(c);
    return std::string(text.substr(0, end)) + " " + codePointText(c);
}

}  // namespace

std::vector<InspectorRow> inspectorRows(std::int64_t address, std::span<const std::uint8_t> bytes) {
    const bool known = address >= 0 && !bytes.empty();
    bytes = bytes.first(std::min(bytes.size(), kMostBytes));
    std::vector<InspectorRow> rows;
    const auto add = [&](std::string name, std::string value) {
        rows.push_back({std::move(name), known ? std::move(value) : std::string()});
    };
    const auto uaddress = static_cast<std::uint64_t>(std::max<std::int64_t>(address, 0));
    add("アドレス", "&H" + upperHex(uaddress) + " (" + std::to_string(uaddress) + ")");
    std::string bits;
    for (int i = 7; i >= 0 && known; --i) bits += (bytes[0] >> i & 1) != 0 ? '1' : '0';
    add("2進", bits);

    // Each integer size in both orders; one byte has only one.
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{4}, std::size_t{8}}) {
        const std::string bitsName = std::to_string(8 * size);
        for (const bool isSigned : {true, false}) {
            for (const bool big : {false, true}) {
                if (size == 1 && big) continue;
                std::string name = (isSigned ? "int" : "uint") + bitsName;
                if (size > 1) name += big ? " BE" : " LE";
                if (!known || bytes.size() < size) {
                    add(name, shortOf(bytes.size()));
                    continue;
                }
                const std::uint64_t v = unsignedOf(bytes, size, big);
                add(name, isSigned ? std::to_string(signedOf(v, size)) : std::to_string(v));
            }
        }
    }
    for (const bool big : {false, true}) {
        const std::string order = big ? " BE" : " LE";
        if (known && bytes.size() >= 4) {
            const auto v = static_cast<std::uint32_t>(unsignedOf(bytes, 4, big));
            add("float32" + order, floatText(std::bit_cast<float>(v)));
        } else {
            add("float32" + order, shortOf(bytes.size()));
        }
    }
    for (const bool big : {false, true}) {
        const std::string order = big ? " BE" : " LE";
        if (known && bytes.size() >= 8) {
            add("float64" + order, floatText(std::bit_cast<double>(unsignedOf(bytes, 8, big))));
        } else {
            add("float64" + order, shortOf(bytes.size()));
        }
    }
    add("Shift_JIS", known ? shiftJisText(bytes) : std::string());
    add("UTF-8", known ? utf8Text(bytes) : std::string());
    return rows;
}

void showInspector(EditorState& state, Platform& platform) {
    if (!state.InspectorShown) return;
    const Marker& cursor = state.Markers[0];
    std::int64_t p = cursor.Active ? markerIndex(state, cursor) : state.PointerAddress;
    if (p < 0 || p > state.LastIndex()) p = -1;
    std::span<const std::uint8_t> bytes;
    if (p >= 0) {
        const std::int64_t count = std::min<std::int64_t>(static_cast<std::int64_t>(kMostBytes),
                                                          state.LastIndex() - p + 1);
        // The file's bytes, also where the load has not got to yet: a cursor kept from the
        // document before may lie far ahead of it.
        bringInShowingBusy(state, platform, p + count - 1);
        bytes = std::span(state.DataBuffer.data() + p, static_cast<std::size_t>(count));
    }
    platform.inspector().setRows(inspectorRows(p, bytes));
}

}  // namespace veldran
