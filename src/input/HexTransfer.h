// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Copy and paste of bytes exactly, through the clipboard as hexadecimal text ("7F 45 4C 46"),
// which any other program can read and write.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/EditorState.h"
#include "platform/Platform.h"

namespace veldran {

// The selection, or the cursor's byte when there is no selection end, onto the clipboard as
// upper-case pairs with a blank between them. The markers stay. Only the part of the selection
// that lies in the buffer is copied; with nothing to copy the clipboard keeps what it holds.
void copyHexToClipboard(EditorState& state, Platform& platform);

// The bytes of the clipboard's pairs written at the cursor as DataChange writes them, stopping
// at the last byte. A text that readHexPairs does not read, or that holds no pair, beeps and
// writes nothing.
void pasteHexFromClipboard(EditorState& state, Platform& platform);

// The length of the text of `count` bytes: two digits a byte and a blank between bytes.
[[nodiscard]] constexpr std::size_t hexTextLength(std::size_t count) {
    return count == 0 ? 0 : count * 3 - 1;
}
// Writes the text of `bytes` to `out`, which has room for hexTextLength(bytes.size()) units;
// returns that length.
std::size_t formatHexPairs(std::span<const std::uint8_t> bytes, char16_t* out);
std::size_t formatHexPairs(std::span<const std::uint8_t> bytes, char* out);
// The number of pairs in `text`, the first out.size() of them written to `out` as bytes; nothing
// when the text is not pairs of hexadecimal digits (either case) as other tools write them: each
// pair with or without a "0x", "0X" or "\x" before it, separated by any run of blanks (spaces,
// tabs, CR, LF), commas or semicolons, or by nothing ("7f454c46", "\x41\x42"; not "0x4142"),
// the whole within one pair of braces or brackets or none ("{ 0x41, 0x42 }").
[[nodiscard]] std::optional<std::size_t> readHexPairs(std::u16string_view text,
                                                      std::span<std::uint8_t> out);
// The same for the text as UTF-8.
[[nodiscard]] std::optional<std::size_t> readHexPairs(std::string_view utf8,
                                                      std::span<std::uint8_t> out);

}  // namespace veldran
