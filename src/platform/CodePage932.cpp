// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/CodePage932.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

CodePage932::CodePage932()
    : double_(std::size_t{kLeadCount} * 256, kSubstitute), reverse_(0x10000, kNoCode) {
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
        prepareBlockScan();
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
    asciiSame_ = true;
    for (unsigned b = 0; b < 0x80; ++b)
        asciiSame_ = asciiSame_ && single_[b] == b && reverse_[b] == b;
    prepareBlockScan();
}

namespace {

// Units converted at once where a run of plain ASCII allows.
constexpr std::size_t kRun = 16;

#ifdef __SSE2__
// One SSE2 register of bytes, or two of units: the compiler does not vectorise these loops,
// whose exits depend on the data.
[[nodiscard]] bool allAscii(const std::uint8_t* bytes) {
    return _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes))) == 0;
}

[[nodiscard]] bool allAscii(const char16_t* units) {
    const __m128i any = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(units)),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8)));
    const __m128i high = _mm_and_si128(any, _mm_set1_epi16(static_cast<short>(0xFF80)));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF;
}

void widenRun(const std::uint8_t* bytes, char16_t* units) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(units + 8),
                     _mm_unpackhi_epi8(b, _mm_setzero_si128()));
}

// Units below 0x80 only.
void narrowRun(const char16_t* units, std::uint8_t* bytes) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), _mm_packus_epi16(low, high));
}
#else
[[nodiscard]] bool allAscii(const std::uint8_t* bytes) {
    std::uint8_t any = 0;
    for (std::size_t k = 0; k < kRun; ++k) any |= bytes[k];
    return any < 0x80;
}

[[nodiscard]] bool allAscii(const char16_t* units) {
    char16_t any = 0;
    for (std::size_t k = 0; k < kRun; ++k) any |= units[k];
    return any < 0x80;
}

void widenRun(const std::uint8_t* bytes, char16_t* units) {
    for (std::size_t k = 0; k < kRun; ++k) units[k] = bytes[k];
}

void narrowRun(const char16_t* units, std::uint8_t* bytes) {
    for (std::size_t k = 0; k < kRun; ++k) bytes[k] = static_cast<std::uint8_t>(units[k]);
}
#endif

}  // namespace

std::u16string CodePage932::decode(std::span<const std::uint8_t> bytes) const {
    std::u16string text(bytes.size(), u'\0');
    text.resize(decodeInto(bytes, text.data()));
    return text;
}

std::size_t CodePage932::decodeOneByOne(std::span<const std::uint8_t> bytes, char16_t* out) const {
    char16_t* const start = out;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (asciiSame_) {
            while (i + kRun <= n && allAscii(bytes.data() + i)) {
                widenRun(bytes.data() + i, out);
                out += kRun;
                i += kRun;
            }
            if (i == n) break;
        }
        *out++ = charAt(bytes, i);
    }
    return static_cast<std::size_t>(out - start);
}

char16_t CodePage932::charAt(std::span<const std::uint8_t> bytes, std::size_t& i) const {
    const std::uint8_t b = bytes[i];
    if (!isLeadByte(b)) return single_[b];
    if (i + 1 < bytes.size()) {
        const std::uint8_t trail = bytes[i + 1];
        const char16_t c = pair(b, trail);
        // 0x81 0x45 is U+30FB itself, the one code that character has.
        if (c != kSubstitute || reverse_[kSubstitute] == (b << 8 | trail)) {
            ++i;
            return c;
        }
    }
    return kSubstitute;
}

std::size_t CodePage932::roundTripLengthOneByOne(std::span<const std::uint8_t> bytes) const {
    const std::size_t n = bytes.size();
    std::size_t length = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (asciiSame_) {
            while (i + kRun <= n && allAscii(bytes.data() + i)) {
                length += kRun;
                i += kRun;
            }
            if (i == n) break;
        }
        const std::uint16_t code = reverse_[charAt(bytes, i)];
        length += code != kNoCode && code >= 0x100 ? 2 : 1;
    }
    return length;
}

std::size_t CodePage932::roundTripOneByOne(std::span<const std::uint8_t> bytes,
                                           std::uint8_t* out) const {
    std::uint8_t* const start = out;
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (asciiSame_) {
            while (i + kRun <= n && allAscii(bytes.data() + i)) {
                std::memcpy(out, bytes.data() + i, kRun);
                out += kRun;
                i += kRun;
            }
            if (i == n) break;
        }
        const std::uint16_t code = reverse_[charAt(bytes, i)];
        if (code == kNoCode) {
            *out++ = kMissingByte;
        } else if (code < 0x100) {
            *out++ = static_cast<std::uint8_t>(code);
        } else {
            *out++ = static_cast<std::uint8_t>(code >> 8);
            *out++ = static_cast<std::uint8_t>(code & 0xFF);
        }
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

std::vector<char16_t> CodePage932::characters() const {
    std::vector<bool> seen(0x10000, false);
    seen[kSubstitute] = true;
    std::vector<char16_t> all{kSubstitute};
    const auto add = [&](char16_t c) {
        if (!seen[c]) all.push_back(c);
        seen[c] = true;
    };
    for (const char16_t c : single_) add(c);
    for (const char16_t c : double_) add(c);
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace veldran

namespace veldran {

std::uint16_t CodePage932::codeAt(std::u16string_view text, std::size_t& i) const {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        ++i;  // a non-BMP character: one missing byte for the pair
        return kNoCode;
    }
    return reverse_[c];
}

CodePage932::EncodedPiece CodePage932::encodeInto(std::u16string_view text,
                                                  std::span<std::uint8_t> out) const {
    std::size_t i = 0, o = 0;
    const std::size_t n = text.size();
    while (i < n && o + 2 <= out.size()) {
        if (asciiSame_) {
            while (i + kRun <= n && o + kRun + 2 <= out.size() && allAscii(text.data() + i)) {
                narrowRun(text.data() + i, out.data() + o);
                i += kRun;
                o += kRun;
            }
            if (i == n || o + 2 > out.size()) break;
        }
        // Up to a run of units through the table, each of which has room for two bytes.
        const std::size_t most = std::min({n - i, (out.size() - o) / 2, kRun});
        std::size_t k = 0;
        for (; k < most; ++k, ++i) {
            const std::uint32_t e = codeBytes_[text[i]];
            if (e >> 16 == 0) break;  // a surrogate
            out[o] = static_cast<std::uint8_t>(e);
            out[o + 1] = static_cast<std::uint8_t>(e >> 8);
            o += e >> 16;
        }
        if (k == most) continue;
        const std::uint16_t code = codeAt(text, i);
        ++i;
        if (code == kNoCode) {
            out[o++] = kMissingByte;
        } else if (code < 0x100) {
            out[o++] = static_cast<std::uint8_t>(code);
        } else {
            out[o++] = static_cast<std::uint8_t>(code >> 8);
            out[o++] = static_cast<std::uint8_t>(code & 0xFF);
        }
    }
    return {i, o};
}

std::vector<std::u16string_view> CodePage932::splitAtCharacters(std::u16string_view text,
                                                                std::size_t count) {
    std::vector<std::u16string_view> pieces;
    std::size_t from = 0;
    const auto highSurrogate = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    for (std::size_t k = 1; k < count && from < text.size(); ++k) {
        std::size_t at = std::max(from + 1, text.size() / count * k);
        while (at < text.size() && highSurrogate(text[at - 1])) ++at;
        if (at >= text.size()) break;
        pieces.push_back(text.substr(from, at - from));
        from = at;
    }
    if (from < text.size() || pieces.empty()) pieces.push_back(text.substr(from));
    return pieces;
}

}  // namespace veldran
