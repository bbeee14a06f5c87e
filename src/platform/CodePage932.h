#pragma once
// Shift_JIS (code page 932) conversion. The tables are built once from glibc iconv "CP932";
// after that every conversion is a table lookup.
//
// Bytes to text: an invalid or undefined sequence becomes kSubstitute (U+30FB).
// Text to bytes: a character the code page lacks becomes '?' (0x3F).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace veldran {

class CodePage932 {
public:
    static constexpr char16_t kSubstitute = u'\u30FB';
    static constexpr std::uint8_t kMissingByte = 0x3F;

    // The one shared instance; its tables are built on first use.
    static const CodePage932& instance();

    [[nodiscard]] static constexpr bool isLeadByte(std::uint8_t b) {
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    }

    // The character of one single byte, or kSubstitute for a lead byte or an unmapped byte.
    [[nodiscard]] char16_t single(std::uint8_t b) const { return single_[b]; }
    // True when the single byte maps to a character of its own.
    [[nodiscard]] bool isMappedSingle(std::uint8_t b) const { return single_[b] != kSubstitute; }
    // The character of a lead byte and the byte after it, or kSubstitute for an undefined pair.
    // `lead` must be a lead byte.
    [[nodiscard]] char16_t pair(std::uint8_t lead, std::uint8_t trail) const {
        return double_[leadSlot(lead) * 256 + trail];
    }

    // A whole byte sequence as text: a lead byte with a defined pair is one character; a lead
    // byte whose next byte cannot complete a defined pair is kSubstitute on its own, and the next
    // byte is read afresh.
    [[nodiscard]] std::u16string decode(std::span<const std::uint8_t> bytes) const;
    // A text as Shift_JIS bytes. Unpaired surrogates and characters outside the code page
    // give kMissingByte each.
    [[nodiscard]] std::vector<std::uint8_t> encode(std::u16string_view text) const;
    [[nodiscard]] std::vector<std::uint8_t> encodeUtf8(std::string_view text) const;

private:
    CodePage932();
    [[nodiscard]] static constexpr int leadSlot(std::uint8_t lead) {
        return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    }
    static constexpr int kLeadCount = 31 + 29;

    char16_t single_[256];
    std::vector<char16_t> double_;        // kLeadCount * 256 entries
    std::vector<std::uint16_t> reverse_;  // 65536 entries: Shift_JIS code for a BMP character
};

}  // namespace veldran
