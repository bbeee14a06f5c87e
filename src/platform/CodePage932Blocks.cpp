// SPDX-License-Identifier: GPL-3.0-or-later

// The bulk conversions of bytes, 64 bytes at a time. A block is read as bit masks: the lead
// bytes, the lead bytes that form a character with the byte after them, and from those (a
// carry-free sum finds which of a run of such bytes begin a character) the bytes that begin a
// character, the pairs, and the bytes that stand alone for the substitute. Between those the
// bytes are copied, or widened, many at a time.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/CodePage932.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#include <tmmintrin.h>
#define VELDRAN_HAVE_SSSE3_PATH 1
#endif
#ifdef __x86_64__
#define VELDRAN_HAVE_WIDE_PATH 1
#endif

namespace veldran {

namespace {

constexpr unsigned kBlock = 64;
constexpr std::uint64_t kEvenBits = 0x5555555555555555u;
// The substitute's two bytes, which a byte standing alone turns into (the tables are checked).
constexpr std::uint8_t kSubstituteLead = 0x81;
constexpr std::uint8_t kSubstituteTrail = 0x45;

struct Tables {
    const std::uint8_t* pairKinds;
    const char16_t* units;
    const std::uint16_t* reverse;
    unsigned shapes;  // bit i: row shape i describes the table's rows
};

// One block's characters; bit i stands for byte i.
struct Block {
    std::uint64_t starts = 0;   // begins a character
    std::uint64_t pairs = 0;    // a lead byte that begins a character of two bytes
    std::uint64_t alone = 0;    // begins a character that is the substitute, one byte long
    std::uint64_t recoded = 0;  // a pair whose character the code page writes with another code
    std::uint64_t high = 0;     // 0x80 or above
};

struct ByteClasses {
    std::uint64_t leads = 0, unmapped = 0, high = 0;
    // Lead bytes of the rows below that form a pair with the next byte, and the lead bytes of
    // other rows that may (the next byte is in the trail range), to be looked up one by one.
    std::uint64_t formsPair = 0, lookUp = 0;
};

// Rows of the code page whose pairs a few byte ranges describe, as glibc's table has them (the
// tables are checked against them, and a row that differs is looked up one pair at a time):
// the kanji rows whose every trail byte forms a pair, hiragana and katakana.
struct ByteRange {
    std::uint8_t from, to;
};
struct RowShape {
    ByteRange leads[5];
    ByteRange trails[4];
};
constexpr ByteRange kNone{0xFF, 0x00};
constexpr ByteRange kTrailLow{0x40, 0x7E};
constexpr ByteRange kTrailHigh{0x80, 0xFC};
constexpr RowShape kShapes[] = {
    {{{0x89, 0x97}, {0x99, 0x9F}, {0xE0, 0xE9}, {0xF0, 0xF9}, {0xFB, 0xFB}},
     {kTrailLow, kTrailHigh, kNone, kNone}},
    {{{0x82, 0x82}, kNone, kNone, kNone, kNone},
     {{0x4F, 0x58}, {0x60, 0x79}, {0x81, 0x9A}, {0x9F, 0xF1}}},
    {{{0x83, 0x83}, kNone, kNone, kNone, kNone},
     {kTrailLow, {0x80, 0x96}, {0x9F, 0xB6}, {0xBF, 0xD6}}},
};
constexpr unsigned kShapeCount = std::size(kShapes);

constexpr bool inRanges(const ByteRange* ranges, std::size_t count, unsigned b) {
    for (std::size_t i = 0; i < count; ++i) {
        if (b >= ranges[i].from && b <= ranges[i].to) return true;
    }
    return false;
}

#ifdef __SSE2__
// Lanes of `x` within the range: shifted so that the range begins at the lowest signed value.
[[gnu::always_inline]] inline __m128i inRange(__m128i x, ByteRange r) {
    const __m128i shifted = _mm_add_epi8(x, _mm_set1_epi8(static_cast<char>(0x80 - r.from)));
    return _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(r.to - r.from - 127)));
}

// Lanes of `x` within any of the ranges; the ranges are constants, the loop unrolled.
template <std::size_t N>
[[gnu::always_inline]] inline __m128i inAny(__m128i x, const ByteRange (&ranges)[N]) {
    __m128i any = _mm_setzero_si128();
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) {
        if (ranges[i].from <= ranges[i].to) any = _mm_or_si128(any, inRange(x, ranges[i]));
    }
    return any;
}
#endif

// 64 bytes at `b`, and the byte after them: the lead bytes, the single bytes without a character
// (0x80, 0xA0, 0xFD to 0xFF), the bytes from 0x80 on, and the pairs of the rows in `shapes`.
[[gnu::always_inline]] inline ByteClasses classify(const std::uint8_t* b, unsigned shapes) {
    ByteClasses c;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t k = 0; k < kBlock / 16; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k + 1));
        const __m128i lead = _mm_or_si128(inRange(x, {0x81, 0x9F}), inRange(x, {0xE0, 0xFC}));
        const __m128i unmapped = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0x80))),
                         _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(0xA0)))),
            _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(static_cast<char>(0xFD))), x));
        const __m128i trail = _mm_or_si128(inRange(next, kTrailLow), inRange(next, kTrailHigh));
        // Each row shape: its lead bytes, and those among them whose next byte completes a pair.
        __m128i shaped = zero, pair = zero;
        const auto addShape = [&](unsigned i, __m128i rowLead, __m128i rowTrail) {
            if ((shapes >> i & 1) == 0) return;
            shaped = _mm_or_si128(shaped, rowLead);
            pair = _mm_or_si128(pair, _mm_and_si128(rowLead, rowTrail));
        };
        addShape(0, inAny(x, kShapes[0].leads), trail);
        addShape(1, inAny(x, kShapes[1].leads), inAny(next, kShapes[1].trails));
        addShape(2, inAny(x, kShapes[2].leads), inAny(next, kShapes[2].trails));
        const auto bits = [k](__m128i m) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))} << (16 * k);
        };
        c.leads |= bits(lead);
        c.unmapped |= bits(unmapped);
        c.high |= bits(x);
        c.formsPair |= bits(pair);
        c.lookUp |= bits(_mm_andnot_si128(shaped, _mm_and_si128(lead, trail)));
    }
#else
    for (unsigned i = 0; i < kBlock; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (CodePage932::isLeadByte(b[i])) c.leads |= bit;
        if (b[i] == 0x80 || b[i] == 0xA0 || b[i] >= 0xFD) c.unmapped |= bit;
        if (b[i] >= 0x80) c.high |= bit;
    }
    c.lookUp = c.leads;
    (void)shapes;
#endif
    return c;
}

struct NarrowScan {
    [[gnu::always_inline]] static ByteClasses classify(const std::uint8_t* b, unsigned shapes) {
        return veldran::classify(b, shapes);
    }
    // Defined below, with the expansions it picks from.
    static std::uint8_t* expand(const std::uint8_t* b, std::uint64_t alone, std::uint8_t* out);
};

#ifdef VELDRAN_HAVE_WIDE_PATH
// The same 64 bytes in one register of 64 lanes, each test giving its mask at once.
[[gnu::target("avx512f,avx512bw")]] inline std::uint64_t inRangeWide(__m512i x, ByteRange r) {
    return _mm512_cmple_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(static_cast<char>(r.from))),
                                  _mm512_set1_epi8(static_cast<char>(r.to - r.from)));
}

template <std::size_t N>
[[gnu::target("avx512f,avx512bw")]] inline std::uint64_t inAnyWide(__m512i x,
                                                                   const ByteRange (&ranges)[N]) {
    std::uint64_t any = 0;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < N; ++i) {
        if (ranges[i].from <= ranges[i].to) any |= inRangeWide(x, ranges[i]);
    }
    return any;
}

struct WideScan {
    [[gnu::target("avx512f,avx512bw")]] static ByteClasses classify(const std::uint8_t* b,
                                                                    unsigned shapes) {
        const __m512i x = _mm512_loadu_si512(b);
        const __m512i next = _mm512_loadu_si512(b + 1);
        ByteClasses c;
        c.leads = inRangeWide(x, {0x81, 0x9F}) | inRangeWide(x, {0xE0, 0xFC});
        c.unmapped = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(0x80))) |
                     _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(static_cast<char>(0xA0))) |
                     _mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(static_cast<char>(0xFD)));
        c.high = _mm512_movepi8_mask(x);
        const std::uint64_t trail = inRangeWide(next, kTrailLow) | inRangeWide(next, kTrailHigh);
        std::uint64_t shaped = 0;
        if ((shapes & 1u) != 0) {
            const std::uint64_t rowLead = inAnyWide(x, kShapes[0].leads);
            shaped |= rowLead;
            c.formsPair |= rowLead & trail;
        }
        for (unsigned i = 1; i < kShapeCount; ++i) {
            if ((shapes >> i & 1) == 0) continue;
            const std::uint64_t rowLead = inAnyWide(x, kShapes[i].leads);
            shaped |= rowLead;
            c.formsPair |= rowLead & inAnyWide(next, kShapes[i].trails);
        }
        c.lookUp = c.leads & trail & ~shaped;
        return c;
    }

    // The places of 32 input bytes, given which of them stand alone (a lambda would not take
    // the target).
    [[gnu::target("bmi2")]] static std::uint64_t places(std::uint64_t half) {
        return _pext_u64(kEvenBits, kEvenBits | _pdep_u64(half, ~kEvenBits));
    }

    // A full block's bytes with each byte alone written as the substitute's two bytes, stored
    // exactly. The output's places are found for two bits an input byte (the byte, and the
    // substitute's second byte where it stands alone), those left empty squeezed out: set where
    // an input byte goes, clear where the substitute's second byte does.
    [[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt")]] static std::uint8_t* expand(
        const std::uint8_t* b, std::uint64_t alone, std::uint8_t* out) {
        const __m512i x = _mm512_loadu_si512(b);
        if (alone == 0) {
            _mm512_storeu_si512(out, x);
            return out + kBlock;
        }
        const std::uint64_t low = places(alone & 0xFFFFFFFFu);
        const std::uint64_t high = places(alone >> 32);
        const auto lowCount = static_cast<unsigned>(32 + std::popcount(alone & 0xFFFFFFFFu));
        const std::uint64_t first = lowCount == 64 ? low : low | high << lowCount;
        const std::uint64_t second = lowCount == 64 ? high : high >> (64 - lowCount);
        const auto extra = static_cast<unsigned>(std::popcount(alone));
        const __m512i lead =
            _mm512_mask_mov_epi8(x, alone, _mm512_set1_epi8(static_cast<char>(kSubstituteLead)));
        const __m512i trail = _mm512_set1_epi8(static_cast<char>(kSubstituteTrail));
        _mm512_storeu_si512(out, _mm512_mask_expand_epi8(trail, first, lead));
        // All 64 of the first places hold input bytes where only the last byte stands alone; all
        // 64 bytes stand alone at most.
        const auto used = static_cast<unsigned>(std::popcount(first));
        const __m512i rest =
            _mm512_maskz_compress_epi8(used == 64 ? 0 : ~std::uint64_t{0} << used, lead);
        _mm512_mask_storeu_epi8(out + kBlock,
                                extra == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << extra) - 1,
                                _mm512_mask_expand_epi8(trail, second, rest));
        return out + kBlock + extra;
    }
};
#endif

// The characters of `count` (1 to 64) bytes at `b`, of which 65 are readable: b[count] is the
// next byte, or 0 past the end (which completes no pair), and the bytes after it are 0.
// `trailFirst` says that byte 0 completes a pair begun before it, and is set for the next block.
template <class Scan>
[[gnu::always_inline]] inline Block scanBlock(const Tables& t, const std::uint8_t* b,
                                              unsigned count, bool& trailFirst) {
    const ByteClasses c = Scan::classify(b, t.shapes);
    const std::uint64_t valid =
        count == kBlock ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
    std::uint64_t formsPair = c.formsPair & valid, other = 0;
    for (std::uint64_t l = c.lookUp & valid; l != 0; l &= l - 1) {
        const int i = std::countr_zero(l);
        const unsigned at = unsigned{b[i]} << 8 | b[i + 1];
        const unsigned kind = t.pairKinds[at >> 2] >> (at & 3) * 2;
        formsPair |= std::uint64_t{kind & 1u} << i;
        other |= std::uint64_t{kind >> 1 & 1u} << i;
    }
    if (trailFirst) formsPair &= ~std::uint64_t{1};
    // In a run of bytes that each form a pair with the next, the run's first byte begins a pair,
    // its second completes it, and so on. Adding a run's first bit clears the run: the runs that
    // begin at even bits, cleared, tell which runs take the even bits and which the odd.
    const std::uint64_t runStarts = formsPair & ~(formsPair << 1);
    const std::uint64_t evenRuns = formsPair & ~(formsPair + (runStarts & kEvenBits));
    const std::uint64_t pairs = (evenRuns & kEvenBits) | (formsPair & ~evenRuns & ~kEvenBits);
    Block k;
    k.pairs = pairs;
    k.starts = ~(pairs << 1 | std::uint64_t{trailFirst}) & valid;
    k.alone = k.starts & (c.unmapped | (c.leads & ~pairs));
    k.recoded = pairs & other;
    k.high = c.high & valid;
    trailFirst = (pairs >> (count - 1) & 1) != 0;
    return k;
}

// The last bytes of a text, with the byte after them, in a block of zeros that may be read whole
// (and 16 bytes past it, as the next bytes are).
struct PaddedBlock {
    PaddedBlock(const std::uint8_t* b, std::size_t left)
        : count(static_cast<unsigned>(std::min<std::size_t>(left, kBlock))) {
        std::memcpy(bytes, b, std::min<std::size_t>(left, kBlock + 1));
    }
    unsigned count;
    std::uint8_t bytes[kBlock + 17] = {};
};

// A block's bytes with each byte that stands alone written as the substitute's two bytes.
std::uint8_t* expandPlain(const std::uint8_t* b, unsigned count, std::uint64_t alone,
                          std::uint8_t* out) {
    unsigned from = 0;
    for (; alone != 0; alone &= alone - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(alone));
        std::memcpy(out, b + from, i - from);
        out += i - from;
        *out++ = kSubstituteLead;
        *out++ = kSubstituteTrail;
        from = i + 1;
    }
    std::memcpy(out, b + from, count - from);
    return out + count - from;
}

#ifdef VELDRAN_HAVE_SSSE3_PATH
// For each mask of 8 bytes that stand alone, where each of the 16 bytes out comes from: the byte
// itself (0 to 7), or the substitute's lead (8) and trail (9) for one alone.
struct ExpandTable {
    alignas(16) std::uint8_t at[256][16];
};
constexpr ExpandTable kExpand = [] {
    ExpandTable t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned o = 0;
        for (unsigned j = 0; j < 8; ++j) {
            if ((m >> j & 1) != 0) {
                t.at[m][o++] = 8;
                t.at[m][o++] = 9;
            } else {
                t.at[m][o++] = static_cast<std::uint8_t>(j);
            }
        }
        for (; o < 16; ++o) t.at[m][o] = 0x80;  // zero
    }
    return t;
}();

// The same for a whole block, 8 bytes at a time through a byte shuffle; writes up to 8 bytes
// past what it gives, which the caller has room for.
[[gnu::target("ssse3,popcnt")]] std::uint8_t* expandShuffled(const std::uint8_t* b,
                                                             std::uint64_t alone,
                                                             std::uint8_t* out) {
    const __m128i substitute =
        _mm_set_epi8(0, 0, 0, 0, 0, 0, static_cast<char>(kSubstituteTrail),
                     static_cast<char>(kSubstituteLead), 0, 0, 0, 0, 0, 0, 0, 0);
    for (std::size_t g = 0; g < kBlock / 8; ++g) {
        const unsigned m = static_cast<unsigned>(alone >> (8 * g)) & 0xFF;
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + 8 * g));
        if (m == 0) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), x);
            out += 8;
            continue;
        }
        const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(kExpand.at[m]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_shuffle_epi8(_mm_or_si128(x, substitute), order));
        out += 8 + std::popcount(m);
    }
    return out;
}

const bool kShuffles = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
#endif

// A full block's bytes expanded, with room for 8 bytes past them.
std::uint8_t* NarrowScan::expand(const std::uint8_t* b, std::uint64_t alone, std::uint8_t* out) {
    if (alone == 0) {
        std::memcpy(out, b, kBlock);
        return out + kBlock;
    }
#ifdef VELDRAN_HAVE_SSSE3_PATH
    if (kShuffles) return expandShuffled(b, alone, out);
#endif
    return expandPlain(b, kBlock, alone, out);
}

// Round trip: every byte gives itself, a byte alone gives the substitute's two bytes, and a
// recoded pair gives its character's code. A recoded pair's second byte may be the next block's
// first, written after that block (`late`).
struct LateByte {
    std::uint8_t* at = nullptr;
    std::uint8_t byte = 0;
};

void recode(const Tables& t, const std::uint8_t* b, unsigned count, const Block& k,
            std::uint8_t* blockOut, LateByte& late) {
    for (std::uint64_t r = k.recoded; r != 0; r &= r - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(r));
        const std::uint16_t code = t.reverse[t.units[unsigned{b[i]} << 8 | b[i + 1]]];
        std::uint8_t* at = blockOut + i + std::popcount(k.alone & ((std::uint64_t{1} << i) - 1));
        at[0] = static_cast<std::uint8_t>(code >> 8);
        if (i + 1 < count) {
            at[1] = static_cast<std::uint8_t>(code & 0xFF);
        } else {
            late = {at + 1, static_cast<std::uint8_t>(code & 0xFF)};
        }
    }
}

void writeLate(LateByte& late) {
    if (late.at == nullptr) return;
    *late.at = late.byte;
    late.at = nullptr;
}

// The units of the characters that begin in a block, one each.
[[gnu::always_inline]] inline char16_t* decodeBlock(const Tables& t, const std::uint8_t* b,
                                                    const Block& k, char16_t* out) {
#ifdef __SSE2__
    if (k.high == 0 && k.starts == ~std::uint64_t{0}) {  // not after a pair's lead
        for (unsigned g = 0; g < kBlock; g += 16) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + g));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g),
                             _mm_unpacklo_epi8(x, _mm_setzero_si128()));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + g + 8),
                             _mm_unpackhi_epi8(x, _mm_setzero_si128()));
        }
        return out + kBlock;
    }
#endif
    for (std::uint64_t s = k.starts; s != 0; s &= s - 1) {
        const auto i = static_cast<unsigned>(std::countr_zero(s));
        // A byte read alone is looked up with 0 after it, which completes no pair.
        const unsigned pairMask = 0u - static_cast<unsigned>(k.pairs >> i & 1);
        *out++ = t.units[unsigned{b[i]} << 8 | (b[i + 1] & pairMask)];
    }
    return out;
}

// The bulk conversions over a whole text, block after block, each reading its blocks as `Scan`
// does.
template <class Scan>
std::size_t decodeLoop(const Tables& t, std::span<const std::uint8_t> bytes, char16_t* out) {
    char16_t* const start = out;
    const std::uint8_t* const b = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t p = 0;
    bool trailFirst = false;
    for (; p + kBlock < n; p += kBlock) {
        const Block k = scanBlock<Scan>(t, b + p, kBlock, trailFirst);
        out = decodeBlock(t, b + p, k, out);
    }
    if (p < n) {
        const PaddedBlock last(b + p, n - p);
        const Block k = scanBlock<Scan>(t, last.bytes, last.count, trailFirst);
        out = decodeBlock(t, last.bytes, k, out);
    }
    return static_cast<std::size_t>(out - start);
}

// The number of bits of one kind (`of`) that the blocks of a text hold.
template <class Scan, std::uint64_t Block::*Of>
std::size_t countLoop(const Tables& t, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* const b = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t p = 0, count = 0;
    bool trailFirst = false;
    for (; p + kBlock < n; p += kBlock)
        count += static_cast<std::size_t>(
            std::popcount(scanBlock<Scan>(t, b + p, kBlock, trailFirst).*Of));
    if (p < n) {
        const PaddedBlock last(b + p, n - p);
        count += static_cast<std::size_t>(
            std::popcount(scanBlock<Scan>(t, last.bytes, last.count, trailFirst).*Of));
    }
    return count;
}

template <class Scan>
std::size_t roundTripLoop(const Tables& t, std::span<const std::uint8_t> bytes, std::uint8_t* out) {
    std::uint8_t* const start = out;
    const std::uint8_t* const b = bytes.data();
    const std::size_t n = bytes.size();
    std::size_t p = 0;
    bool trailFirst = false;
    LateByte late;
    // A block may write 8 bytes past its own; the bytes after it give at least as many.
    for (; p + kBlock + 8 <= n; p += kBlock) {
        const Block k = scanBlock<Scan>(t, b + p, kBlock, trailFirst);
        std::uint8_t* const blockOut = out;
        out = Scan::expand(b + p, k.alone, out);
        writeLate(late);
        recode(t, b + p, kBlock, k, blockOut, late);
    }
    for (; p < n; p += kBlock) {
        const PaddedBlock last(b + p, n - p);
        const Block k = scanBlock<Scan>(t, last.bytes, last.count, trailFirst);
        std::uint8_t* const blockOut = out;
        out = expandPlain(last.bytes, last.count, k.alone, out);
        writeLate(late);
        recode(t, last.bytes, last.count, k, blockOut, late);
    }
    return static_cast<std::size_t>(out - start);
}

#ifdef VELDRAN_HAVE_WIDE_PATH
// The loops with the wide scan, each inlined whole into a function that may use it.
[[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt"), gnu::flatten]] std::size_t decodeWide(
    const Tables& t, std::span<const std::uint8_t> bytes, char16_t* out) {
    return decodeLoop<WideScan>(t, bytes, out);
}
[[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt"), gnu::flatten]] std::size_t startsWide(
    const Tables& t, std::span<const std::uint8_t> bytes) {
    return countLoop<WideScan, &Block::starts>(t, bytes);
}
[[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt"), gnu::flatten]] std::size_t aloneWide(
    const Tables& t, std::span<const std::uint8_t> bytes) {
    return countLoop<WideScan, &Block::alone>(t, bytes);
}
[[gnu::target("avx512f,avx512bw,avx512vbmi2,bmi2,popcnt"), gnu::flatten]] std::size_t roundTripWide(
    const Tables& t, std::span<const std::uint8_t> bytes, std::uint8_t* out) {
    return roundTripLoop<WideScan>(t, bytes, out);
}

const bool kWide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                   __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("bmi2") &&
                   __builtin_cpu_supports("popcnt");
#else
constexpr bool kWide = false;
#endif

}  // namespace

void CodePage932::prepareBlockScan() {
    codeBytes_.assign(std::size_t{1} << 16, 0);
    for (unsigned u = 0; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const std::uint16_t code = reverse_[u];
        if (code == kNoCode) {
            codeBytes_[u] = 1u << 16 | kMissingByte;
        } else if (code < 0x100) {
            codeBytes_[u] = 1u << 16 | code;
        } else {
            codeBytes_[u] = 2u << 16 | (code & 0xFFu) << 8 | code >> 8;
        }
    }
    pairKinds_.assign(std::size_t{1} << 14, 0);
    units_.assign(std::size_t{1} << 16, kSubstitute);
    bool shaped = asciiSame_ && reverse_[kSubstitute] == (kSubstituteLead << 8 | kSubstituteTrail);
    for (unsigned b0 = 0; b0 < 256; ++b0) {
        const auto lead = static_cast<std::uint8_t>(b0);
        if (!isLeadByte(lead)) {
            const char16_t c = single_[b0];
            const bool unmapped = c == kSubstitute;
            shaped = shaped && unmapped == (b0 == 0x80 || b0 == 0xA0 || b0 >= 0xFD) &&
                     (unmapped || reverse_[c] == b0);
            std::fill_n(units_.begin() + (b0 << 8), 256, c);
            continue;
        }
        for (unsigned b1 = 0; b1 < 256; ++b1) {
            const std::uint8_t two[2] = {lead, static_cast<std::uint8_t>(b1)};
            std::size_t i = 0;
            const char16_t c = charAt(two, i);
            if (i == 0) continue;  // the lead stands alone
            const unsigned at = b0 << 8 | b1;
            const std::uint16_t code = reverse_[c];
            // Every character of two bytes comes back as two bytes, and has its second byte in
            // the trail range (so a lead before 0, the end of a text, stands alone).
            shaped = shaped && code != kNoCode &&
                     isLeadByte(static_cast<std::uint8_t>(code >> 8)) &&
                     inRanges(std::array{kTrailLow, kTrailHigh}.data(), 2, b1);
            units_[at] = c;
            const unsigned kind = 1u | (code != at ? 2u : 0u);
            pairKinds_[at >> 2] =
                static_cast<std::uint8_t>(pairKinds_[at >> 2] | kind << (at & 3) * 2);
        }
    }
    blocksAllowed_ = shaped;
    scanPath_ = !shaped ? ScanPath::OneByOne : kWide ? ScanPath::WideBlocks : ScanPath::Blocks;
    rowShapes_ = 0;
    for (unsigned i = 0; i < kShapeCount; ++i) {
        const RowShape& shape = kShapes[i];
        bool same = true;
        for (unsigned at = 0; at < 0x10000 && same; ++at) {
            if (!inRanges(shape.leads, std::size(shape.leads), at >> 8)) continue;
            const unsigned kind = pairKinds_[at >> 2] >> (at & 3) * 2 & 3u;
            same = kind == (inRanges(shape.trails, std::size(shape.trails), at & 0xFF) ? 1u : 0u);
        }
        if (same) rowShapes_ |= 1u << i;
    }
}

bool CodePage932::useScanPath(ScanPath path) {
    if (path != ScanPath::OneByOne && !blocksAllowed_) return false;
    if (path == ScanPath::WideBlocks && !kWide) return false;
    scanPath_ = path;
    return true;
}

std::size_t CodePage932::decodeInto(std::span<const std::uint8_t> bytes, char16_t* out) const {
    const Tables t{pairKinds_.data(), units_.data(), reverse_.data(), rowShapes_};
    switch (scanPath_) {
        case ScanPath::OneByOne:
            break;
        case ScanPath::Blocks:
            return decodeLoop<NarrowScan>(t, bytes, out);
        case ScanPath::WideBlocks:
#ifdef VELDRAN_HAVE_WIDE_PATH
            return decodeWide(t, bytes, out);
#endif
            break;
    }
    return decodeOneByOne(bytes, out);
}

std::size_t CodePage932::decodedLength(std::span<const std::uint8_t> bytes) const {
    const Tables t{pairKinds_.data(), units_.data(), reverse_.data(), rowShapes_};
    switch (scanPath_) {
        case ScanPath::OneByOne:
            break;
        case ScanPath::Blocks:
            return countLoop<NarrowScan, &Block::starts>(t, bytes);
        case ScanPath::WideBlocks:
#ifdef VELDRAN_HAVE_WIDE_PATH
            return startsWide(t, bytes);
#endif
            break;
    }
    std::size_t length = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i, ++length) (void)charAt(bytes, i);
    return length;
}

std::vector<std::span<const std::uint8_t>> CodePage932::splitAtCharacters(
    std::span<const std::uint8_t> bytes, std::size_t count) {
    std::vector<std::span<const std::uint8_t>> pieces;
    std::size_t from = 0;
    for (std::size_t k = 1; k < count && from < bytes.size(); ++k) {
        std::size_t at = std::max(from + 1, bytes.size() / count * k);
        while (at < bytes.size() && isLeadByte(bytes[at - 1])) ++at;
        if (at >= bytes.size()) break;
        pieces.push_back(bytes.subspan(from, at - from));
        from = at;
    }
    if (from < bytes.size() || pieces.empty()) pieces.push_back(bytes.subspan(from));
    return pieces;
}

std::size_t CodePage932::roundTripLength(std::span<const std::uint8_t> bytes) const {
    const Tables t{pairKinds_.data(), units_.data(), reverse_.data(), rowShapes_};
    switch (scanPath_) {
        case ScanPath::OneByOne:
            break;
        case ScanPath::Blocks:
            return bytes.size() + countLoop<NarrowScan, &Block::alone>(t, bytes);
        case ScanPath::WideBlocks:
#ifdef VELDRAN_HAVE_WIDE_PATH
            return bytes.size() + aloneWide(t, bytes);
#endif
            break;
    }
    return roundTripLengthOneByOne(bytes);
}

std::size_t CodePage932::roundTripInto(std::span<const std::uint8_t> bytes,
                                       std::uint8_t* out) const {
    const Tables t{pairKinds_.data(), units_.data(), reverse_.data(), rowShapes_};
    switch (scanPath_) {
        case ScanPath::OneByOne:
            break;
        case ScanPath::Blocks:
            return roundTripLoop<NarrowScan>(t, bytes, out);
        case ScanPath::WideBlocks:
#ifdef VELDRAN_HAVE_WIDE_PATH
            return roundTripWide(t, bytes, out);
#endif
            break;
    }
    return roundTripOneByOne(bytes, out);
}

}  // namespace veldran
