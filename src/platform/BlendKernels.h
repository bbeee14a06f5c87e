// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Blending a glyph's coverage into a row of RGB32 pixels in the text colour: the scalar
// arithmetic, and the same in four (SSE2) or eight (AVX2) pixels at a time.

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace veldran {

enum class BlendPath { Scalar, Sse2, Avx2 };

// In this header so that the glyph painter's loop inlines them: a call per span would cost a
// third of a full repaint.
namespace blend_detail {

// dst = colour * a + dst * (1 - a) per channel, with x / 255 taken as (x + 128) * 257 >> 16.
inline std::uint32_t blendPixel(std::uint32_t d, std::uint32_t a, std::uint32_t colour) {
    const std::uint32_t inverse = 255u - a;
    std::uint32_t rb = (colour & 0xFF00FFu) * a + (d & 0xFF00FFu) * inverse + 0x800080u;
    std::uint32_t g = (colour & 0x00FF00u) * a + (d & 0x00FF00u) * inverse + 0x008000u;
    rb = ((rb + ((rb >> 8) & 0xFF00FFu)) >> 8) & 0xFF00FFu;
    g = ((g + ((g >> 8) & 0x00FF00u)) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

#ifdef __SSE2__
// Per 16-bit channel: (s * a + d * (255 - a) + 128) * 257 >> 16, the rounded division by 255.
inline __m128i mix(__m128i source, __m128i dest, __m128i alpha) {
    const __m128i t =
        _mm_add_epi16(_mm_mullo_epi16(source, alpha),
                      _mm_mullo_epi16(dest, _mm_sub_epi16(_mm_set1_epi16(255), alpha)));
    return _mm_mulhi_epu16(_mm_add_epi16(t, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Four pixels.
inline void blendFour(std::uint32_t* dst, const std::uint8_t* coverage, __m128i source) {
    int four = 0;
    std::memcpy(&four, coverage, sizeof four);
    if (four == 0) return;
    const __m128i zero = _mm_setzero_si128();
    __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
    a = _mm_unpacklo_epi16(a, a);
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    const __m128i low = mix(source, _mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi32(a, a));
    const __m128i high = mix(source, _mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi32(a, a));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(low, high));
}

__attribute__((target("avx2"))) inline __m256i mixAvx2(__m256i source, __m256i dest,
                                                       __m256i alpha) {
    const __m256i t =
        _mm256_add_epi16(_mm256_mullo_epi16(source, alpha),
                         _mm256_mullo_epi16(dest, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)));
    return _mm256_mulhi_epu16(_mm256_add_epi16(t, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
}

// Eight pixels at a time where the processor has AVX2; the same arithmetic as mix().
__attribute__((target("avx2"))) inline void blendEightsAvx2(std::uint32_t* dst,
                                                            const std::uint8_t* coverage, int count,
                                                            std::uint32_t colour) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i source =
        _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(colour | 0xFF000000u)), zero);
    for (int i = 0; i < count; i += 8) {
        long long eight = 0;
        std::memcpy(&eight, coverage + i, sizeof eight);
        if (eight == 0) continue;
        const __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi64_si128(eight), _mm_setzero_si128());
        const __m128i first = _mm_unpacklo_epi16(a16, a16);   // pixels 0-3
        const __m128i second = _mm_unpackhi_epi16(a16, a16);  // pixels 4-7
        // unpack works within 128-bit lanes: lane 0 holds pixels 0-3, lane 1 pixels 4-7.
        const __m256i aLow =
            _mm256_set_m128i(_mm_unpacklo_epi32(second, second), _mm_unpacklo_epi32(first, first));
        const __m256i aHigh =
            _mm256_set_m128i(_mm_unpackhi_epi32(second, second), _mm_unpackhi_epi32(first, first));
        auto* at = reinterpret_cast<__m256i*>(dst + i);
        const __m256i d = _mm256_loadu_si256(at);
        const __m256i low = mixAvx2(source, _mm256_unpacklo_epi8(d, zero), aLow);
        const __m256i high = mixAvx2(source, _mm256_unpackhi_epi8(d, zero), aHigh);
        _mm256_storeu_si256(at, _mm256_packus_epi16(low, high));
    }
}

// Initialised before main(), possibly before libgcc's own CPU probe has run.
inline const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

inline void blendScalar(std::uint32_t* dst, const std::uint8_t* coverage, int from, int count,
                        std::uint32_t colour) {
    for (int i = from; i < count; ++i) {
        const std::uint32_t a = coverage[i];
        if (a != 0) dst[i] = blendPixel(dst[i], a, colour);
    }
}

}  // namespace blend_detail

// Whether this build and processor can take the path.
inline bool canBlend(BlendPath path) {
#ifdef __SSE2__
    return path != BlendPath::Avx2 || blend_detail::kHaveAvx2;
#else
    return path == BlendPath::Scalar;
#endif
}

// dst = colour * a + dst * (1 - a) per channel for `count` pixels, a = coverage / 255, through
// a path of the caller's choice (one canBlend allows). When `padded` is set the caller guarantees
// that rounding count up to a multiple of 8 stays inside both the destination row and the
// zero-padded coverage row, so that whole groups can be taken.
inline void blendSpanWith(BlendPath path, std::uint32_t* dst, const std::uint8_t* coverage,
                          int count, bool padded, std::uint32_t colour) {
    using namespace blend_detail;
    int i = 0;
#ifdef __SSE2__
    if (path == BlendPath::Avx2 && padded && kHaveAvx2) {
        blendEightsAvx2(dst, coverage, count, colour);
        return;
    }
    if (path != BlendPath::Scalar) {
        const __m128i source = _mm_unpacklo_epi8(
            _mm_set1_epi32(static_cast<int>(colour | 0xFF000000u)), _mm_setzero_si128());
        const int groupsEnd = padded ? count : count & ~3;
        for (; i < groupsEnd; i += 4) blendFour(dst + i, coverage + i, source);
    }
#else
    (void)path;
    (void)padded;
#endif
    blendScalar(dst, coverage, i, count, colour);
}

// The same through the fastest path this processor has.
inline void blendSpan(std::uint32_t* dst, const std::uint8_t* coverage, int count, bool padded,
                      std::uint32_t colour) {
    blendSpanWith(canBlend(BlendPath::Avx2) ? BlendPath::Avx2 : BlendPath::Sse2, dst, coverage,
                  count, padded, colour);
}

}  // namespace veldran
