#pragma once
// Blending a glyph's coverage into a row of RGB32 pixels in the text colour: the scalar
// arithmetic, and the same in four (SSE2) or eight (AVX2) pixels at a time.

#include <cstdint>

namespace veldran {

enum class BlendPath { Scalar, Sse2, Avx2 };

// Whether this build and processor can take the path.
[[nodiscard]] bool canBlend(BlendPath path);

// dst = colour * a + dst * (1 - a) per channel for `count` pixels, a = coverage / 255. When
// `padded` is set the caller guarantees that rounding count up to a multiple of 8 stays inside
// both the destination row and the zero-padded coverage row, so that whole groups can be taken.
// The fastest path this processor has.
void blendSpan(std::uint32_t* dst, const std::uint8_t* coverage, int count, bool padded,
               std::uint32_t colour);
// The same through a path of the caller's choice (one canBlend allows), for comparing them.
void blendSpanWith(BlendPath path, std::uint32_t* dst, const std::uint8_t* coverage, int count,
                   bool padded, std::uint32_t colour);

}  // namespace veldran
