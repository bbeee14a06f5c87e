// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Shift_JIS (code page 932) conversion. The tables are built once from glibc iconv "CP932";
// after that every conversion is a table lookup.
//
// Bytes to text: an invalid or undefined sequence becomes kSubstitute (U+30FB).
// Text to bytes: a character the code page lacks becomes '?' (0x3F).

#include <cstddef>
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

    // Whether a character of the code page stands for two bytes, and so takes two cells of the
    // grid: every single byte gives ASCII or a half-width katakana (U+FF61 to U+FF9F).
    [[nodiscard]] static constexpr bool isDoubleWidth(char16_t c) {
        return c >= 0x80 && !(c >= 0xFF61 && c <= 0xFF9F);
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
    // The same into `out`, which has room for bytes.size() units (never more are needed);
    // the number of units written.
    std::size_t decodeInto(std::span<const std::uint8_t> bytes, char16_t* out) const;

    // A text as Shift_JIS bytes. Unpaired surrogates and characters outside the code page
    // give kMissingByte each.
    [[nodiscard]] std::vector<std::uint8_t> encode(std::u16string_view text) const;
    // The same bytes, one at a time and nothing stored: `unit(i)` gives unit i of the `count`
    // units of the text, `put(byte)` takes each byte in order and returns false to stop.
    template <class UnitAt, class Put>
    void encodeEach(std::size_t count, UnitAt&& unit, Put&& put) const {
        for (std::size_t i = 0; i < count; ++i) {
            const char16_t c = unit(i);
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count) {
                const char16_t low = unit(i + 1);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    ++i;  // a non-BMP character: one missing byte for the pair
                    if (!put(kMissingByte)) return;
                    continue;
                }
            }
            const std::uint16_t code = reverse_[c];
            if (code == kNoCode) {
                if (!put(kMissingByte)) return;
            } else if (code < 0x100) {
                if (!put(static_cast<std::uint8_t>(code))) return;
            } else {
                if (!put(static_cast<std::uint8_t>(code >> 8))) return;
                if (!put(static_cast<std::uint8_t>(code & 0xFF))) return;
            }
        }
    }
    [[nodiscard]] std::vector<std::uint8_t> encodeUtf8(std::string_view text) const;
    // Every character that decode can give, each once, in order of code.
    [[nodiscard]] std::vector<char16_t> characters() const;

    // A piece of a long text's bytes: units from the start of `text` into `out` for as long as
    // the next character surely fits (out keeps two bytes of room) and the text lasts. The text
    // goes on from `text.substr(units)`.
    struct EncodedPiece {
        std::size_t units = 0;
        std::size_t bytes = 0;
    };
    [[nodiscard]] EncodedPiece encodeInto(std::u16string_view text,
                                          std::span<std::uint8_t> out) const;
    // `text` cut into at most `count` pieces of about the same size, none between the two units
    // of a surrogate pair.
    [[nodiscard]] static std::vector<std::u16string_view> splitAtCharacters(
        std::u16string_view text, std::size_t count);

    // The bytes that the text of `bytes` gives when it is turned into bytes again, exactly
    // encode(decode(bytes)) without the text between: their number, and the bytes into `out`,
    // which has room for that number.
    [[nodiscard]] std::size_t roundTripLength(std::span<const std::uint8_t> bytes) const;
    std::size_t roundTripInto(std::span<const std::uint8_t> bytes, std::uint8_t* out) const;

    // The number of characters, and so of units, that decode gives for `bytes`.
    [[nodiscard]] std::size_t decodedLength(std::span<const std::uint8_t> bytes) const;

    // `bytes` cut into at most `count` pieces of about the same size, each beginning where a
    // character of the whole begins (after a byte that is not a lead byte), so that each piece
    // converts as it does within the whole and the pieces can be converted side by side.
    [[nodiscard]] static std::vector<std::span<const std::uint8_t>> splitAtCharacters(
        std::span<const std::uint8_t> bytes, std::size_t count);

    // How the bulk conversions above read their bytes: one character at a time, or 64 bytes at
    // a time (where the tables have the shape of glibc's CP932), in 16-byte registers or, where
    // the processor has them, in one of 64 bytes.
    enum class ScanPath { OneByOne, Blocks, WideBlocks };
    [[nodiscard]] ScanPath scanPath() const { return scanPath_; }
    [[nodiscard]] bool scansInBlocks() const { return scanPath_ != ScanPath::OneByOne; }
    // Makes this copy read as `path` does, so that the paths can be compared; false, and nothing
    // changed, where the tables or the processor do not allow it.
    bool useScanPath(ScanPath path);

private:
    CodePage932();
    // Fills the tables the bulk conversions read, and says whether the block scan may run.
    void prepareBlockScan();
    // One character at a time: what the block scan must give, and what runs without it.
    std::size_t decodeOneByOne(std::span<const std::uint8_t> bytes, char16_t* out) const;
    [[nodiscard]] std::size_t roundTripLengthOneByOne(std::span<const std::uint8_t> bytes) const;
    std::size_t roundTripOneByOne(std::span<const std::uint8_t> bytes, std::uint8_t* out) const;

    [[nodiscard]] static constexpr int leadSlot(std::uint8_t lead) {
        return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    }
    static constexpr int kLeadCount = 31 + 29;
    // No Shift_JIS code has 0xFF as its first byte, so this never collides with a real code.
    static constexpr std::uint16_t kNoCode = 0xFFFF;

    // The Shift_JIS code of one unit (kNoCode for none), as encodeEach reads it; `i` moves past
    // a surrogate pair.
    [[nodiscard]] std::uint16_t codeAt(std::u16string_view text, std::size_t& i) const;

    // The character starting at bytes[i], as decode reads it; `i` moves past a second byte the
    // character takes.
    [[nodiscard]] char16_t charAt(std::span<const std::uint8_t> bytes, std::size_t& i) const;

    // True when bytes 0x00 to 0x7F and characters U+0000 to U+007F map to each other unchanged,
    // so that runs of them convert many at a time.
    bool asciiSame_ = false;
    char16_t single_[256];
    std::vector<char16_t> double_;        // kLeadCount * 256 entries
    std::vector<std::uint16_t> reverse_;  // 65536 entries: Shift_JIS code for a BMP character

    ScanPath scanPath_ = ScanPath::OneByOne;
    bool blocksAllowed_ = false;
    // For the block scan, indexed by a byte and the byte after it (b0 << 8 | b1):
    // two bits each: 1 when b0 is a lead byte that forms a character with b1, 2 when that
    // character's code is not b0 b1 (the code page has a second code for it);
    std::vector<std::uint8_t> pairKinds_;  // 16384 bytes
    // the character read there, for a lead byte that starts a pair or, with b1 = 0, for any
    // byte read alone.
    std::vector<char16_t> units_;  // 65536 entries
    // For encodeInto: a unit's bytes (first in the low byte) and their number above them; 0 for
    // a surrogate, which needs the unit after it.
    std::vector<std::uint32_t> codeBytes_;  // 65536 entries
    // Bit i: the rows that the scan's shape i describes have exactly those pairs, none recoded.
    unsigned rowShapes_ = 0;
};

}  // namespace veldran
