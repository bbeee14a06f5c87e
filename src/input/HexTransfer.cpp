// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/HexTransfer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/DataChange.h"
#include "core/HexText.h"
#include "core/Markers.h"
#include "view/BringIn.h"

namespace veldran {
namespace {

// From this many bytes on a copy or a paste keeps the event loop away long enough to be felt.
constexpr std::size_t kBusyBytes = std::size_t{1} << 24;

// The two digits of every byte value.
template <class Char>
constexpr std::array<std::array<Char, 2>, 256> kPairs = [] {
    std::array<std::array<Char, 2>, 256> pairs{};
    for (std::size_t b = 0; b < pairs.size(); ++b) {
        pairs[b] = {static_cast<Char>(hex::kDigits[b >> 4]),
                    static_cast<Char>(hex::kDigits[b & 0xF])};
    }
    return pairs;
}();

template <class Char>
std::size_t formatPairs(std::span<const std::uint8_t> bytes, Char* out) {
    if (bytes.empty()) return 0;
    Char* at = out;
    for (const std::uint8_t b : bytes.first(bytes.size() - 1)) {
        std::memcpy(at, kPairs<Char>[b].data(), sizeof kPairs<Char>[b]);
        at[2] = Char{' '};
        at += 3;
    }
    std::memcpy(at, kPairs<Char>[bytes.back()].data(), sizeof kPairs<Char>[0]);
    return hexTextLength(bytes.size());
}

// The selection's bytes that lie in the buffer, or the cursor's byte without a selection end,
// brought in from a file still loading; empty when there are none.
std::span<const std::uint8_t> bytesToCopy(EditorState& state, Platform& platform) {
    ByteRange r;
    if (state.Markers[1].Active) {
        r = selectionRangeInBuffer(state);
    } else if (state.Markers[0].Active) {
        const std::int64_t c = markerIndex(state, state.Markers[0]);
        r = {c, c >= 0 && c <= state.LastIndex() ? 1 : 0};
    }
    if (r.count == 0) return {};
    bringInShowingBusy(state, platform, r.start + r.count - 1);
    return state.DataBuffer.bytes().subspan(static_cast<std::size_t>(r.start),
                                            static_cast<std::size_t>(r.count));
}

// Reads pairs each followed by a blank, the text the copy writes, from `at` while they last and
// at most `most` of them; each byte goes to `put`. Where reading stopped.
template <class Char, class Put>
const Char* readSpacedPairs(const Char* at, const Char* end, std::size_t most, Put&& put) {
    const Char* const stop = at + std::min<std::size_t>((end - at) / 3, most) * 3;
    while (at != stop) {
        const int high = hex::digitValue(at[0]);
        const int low = hex::digitValue(at[1]);
        if ((high | low) < 0 || !hex::isBlank(at[2])) break;
        put(static_cast<std::uint8_t>(high << 4 | low));
        at += 3;
    }
    return at;
}

}  // namespace

std::size_t formatHexPairs(std::span<const std::uint8_t> bytes, char16_t* out) {
    return formatPairs(bytes, out);
}

std::size_t formatHexPairs(std::span<const std::uint8_t> bytes, char* out) {
    return formatPairs(bytes, out);
}

namespace {

// What may stand between pairs: blanks (the CR of a CRLF clipboard among them), and the commas
// and semicolons of a list in source code.
constexpr bool isSeparator(char16_t c) {
    return hex::isBlank(c) || c == u'\r' || c == u',' || c == u';';
}

// The length of a "0x", "0X" or "\x" before a pair at `at`, 0 for none.
template <class Char>
std::ptrdiff_t prefixLength(const Char* at, const Char* end) {
    if (end - at < 2) return 0;
    const bool prefix =
        (at[0] == u'0' && (at[1] == u'x' || at[1] == u'X')) || (at[0] == u'\\' && at[1] == u'x');
    return prefix ? 2 : 0;
}

// Characters of the text: UTF-16 units, or UTF-8 bytes, in which every character of the pairs'
// text is the one byte of its ASCII code and every other character is bytes from 0x80 on.
template <class Char>
std::optional<std::size_t> readPairs(const Char* at, const Char* end, std::span<std::uint8_t> out) {
    // One pair of braces or brackets around the whole, as a C array's or a list's.
    while (at != end && isSeparator(*at)) ++at;
    while (at != end && isSeparator(end[-1])) --end;
    if (at != end && (*at == u'{' || *at == u'[')) {
        const char16_t close = *at == u'{' ? u'}' : u']';
        if (end - at < 2 || end[-1] != close) return std::nullopt;
        ++at;
        --end;
    }
    std::size_t count = 0;
    while (at != end) {
        if (count < out.size()) {
            std::uint8_t* target = out.data() + count;
            at = readSpacedPairs(at, end, out.size() - count,
                                 [&](std::uint8_t b) { *target++ = b; });
            count = static_cast<std::size_t>(target - out.data());
        } else {
            const Char* const from = at;
            at = readSpacedPairs(at, end, SIZE_MAX, [](std::uint8_t) {});
            count += static_cast<std::size_t>(at - from) / 3;
        }
        if (at == end) break;
        // Anything else one step at a time: a separator, or a pair, prefixed or not.
        if (isSeparator(*at)) {
            ++at;
            continue;
        }
        const std::ptrdiff_t prefix = prefixLength(at, end);
        at += prefix;
        if (end - at < 2) return std::nullopt;
        const int high = hex::digitValue(at[0]);
        const int low = hex::digitValue(at[1]);
        if ((high | low) < 0) return std::nullopt;
        if (count < out.size()) out[count] = static_cast<std::uint8_t>(high << 4 | low);
        ++count;
        at += 2;
        // "0x4142" is a number wider than a byte, whose bytes lie in an order the text does not
        // say; only pairs without a prefix run on without a separator.
        if (prefix != 0 && at != end && hex::digitValue(*at) >= 0) return std::nullopt;
    }
    return count;
}

}  // namespace

std::optional<std::size_t> readHexPairs(std::u16string_view text, std::span<std::uint8_t> out) {
    return readPairs(text.data(), text.data() + text.size(), out);
}

std::optional<std::size_t> readHexPairs(std::string_view utf8, std::span<std::uint8_t> out) {
    const auto* const bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    return readPairs(bytes, bytes + utf8.size(), out);
}

void copyHexToClipboard(EditorState& state, Platform& platform) {
    const std::span<const std::uint8_t> bytes = bytesToCopy(state, platform);
    if (bytes.empty()) return;
    const BusyPointer busy(platform.window(), bytes.size() >= kBusyBytes);
    // As ASCII, one byte a character: the clipboard holds the text once, three bytes a byte.
    platform.clipboard().writeAsciiText(hexTextLength(bytes.size()), [bytes](std::span<char> out) {
        return formatHexPairs(bytes, out.data());
    });
}

void pasteHexFromClipboard(EditorState& state, Platform& platform) {
    if (!state.Markers[0].Active) return;
    const std::int64_t c = markerIndex(state, state.Markers[0]);
    const std::size_t room =
        c < 0 || c > state.LastIndex() ? 0 : static_cast<std::size_t>(state.LastIndex() - c + 1);
    // As UTF-8, which the clipboard holds as it is when the text came from a hexadecimal copy.
    platform.clipboard().readUtf8([&](std::string_view text) {
        const BusyPointer busy(platform.window(), text.size() >= hexTextLength(kBusyBytes));
        // Read whole before anything is written, so that a text that turns out not to be pairs
        // writes nothing. A pair takes at least two units; the rest of the block stays untouched.
        BulkBytes bytes(std::min(room, text.size() / 2));
        const std::optional<std::size_t> pairs = readHexPairs(text, bytes);
        if (!pairs || *pairs == 0) {
            platform.beep().beep();
            return;
        }
        const std::size_t count = std::min(*pairs, bytes.size());
        bringInShowingBusy(state, platform, c + static_cast<std::int64_t>(count) - 1);
        (void)changeBytes(state, c, std::span(bytes).first(count));
    });
}

}  // namespace veldran
