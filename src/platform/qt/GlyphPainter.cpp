#include "platform/qt/GlyphPainter.h"

#include <QChar>
#include <QColor>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <immintrin.h>
#endif

namespace veldran {

namespace {

constexpr int kMaskMargin = 1;  // antialiasing reaches a little past the outline's bounds
constexpr int kStrideAlign = 8;

// dst = colour * a + dst * (1 - a) per channel, with x / 255 taken as (x + 128) * 257 >> 16.
inline quint32 blendPixel(quint32 d, quint32 a, quint32 colour) {
    const quint32 inverse = 255u - a;
    quint32 rb = (colour & 0xFF00FFu) * a + (d & 0xFF00FFu) * inverse + 0x800080u;
    quint32 g = (colour & 0x00FF00u) * a + (d & 0x00FF00u) * inverse + 0x008000u;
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
inline void blendFour(quint32* dst, const quint8* coverage, __m128i source) {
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
__attribute__((target("avx2"))) void blendEightsAvx2(quint32* dst, const quint8* coverage,
                                                     int count, quint32 colour) {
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
const bool kHaveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// `count` pixels. When `padded` is set the caller guarantees that rounding count up to a
// multiple of kStrideAlign stays inside both the destination row and the zero-padded coverage
// row, so that whole groups can be taken.
void blendSpan(quint32* dst, const quint8* coverage, int count, bool padded, quint32 colour) {
    int i = 0;
#ifdef __SSE2__
    if (padded && kHaveAvx2) {
        blendEightsAvx2(dst, coverage, count, colour);
        return;
    }
    const __m128i source = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(colour | 0xFF000000u)),
                                             _mm_setzero_si128());
    const int groupsEnd = padded ? count : count & ~3;
    for (; i < groupsEnd; i += 4) blendFour(dst + i, coverage + i, source);
#else
    (void)padded;
#endif
    for (; i < count; ++i) {
        const quint32 a = coverage[i];
        if (a != 0) dst[i] = blendPixel(dst[i], a, colour);
    }
}

}  // namespace

GlyphPainter::GlyphPainter(const QFont& font) {
    setFont(font);
}

void GlyphPainter::setFont(const QFont& font) {
    font_ = font;
    plainFont_ = font;
    plainFont_.setUnderline(false);
    plainFont_.setStrikeOut(false);
    raw_ = QRawFont::fromFont(plainFont_);
    const QFontMetricsF metrics(font_);
    ascent_ = static_cast<int>(std::lround(metrics.ascent()));
    underlineOffset_ = static_cast<int>(std::lround(metrics.underlinePos()));
    strikeOutOffset_ = static_cast<int>(std::lround(metrics.strikeOutPos()));
    lineThickness_ = std::max(1, static_cast<int>(std::lround(metrics.lineWidth())));
    // Half to even, as the grid's own rounding of the same height.
    lineHeight_ = std::max(1, static_cast<int>(std::nearbyint(metrics.height())));
    maskIndex_.assign(0x10000, kNotLookedUp);
    maskList_.clear();
    masks_.clear();
}

int GlyphPainter::maskFor(char16_t unit) {
    int& index = maskIndex_[unit];
    if (index == kNotLookedUp) {
        index = kMissing;
        const QChar ch(unit);
        int count = 1;
        quint32 glyph = 0;
        if (!ch.isSurrogate() && raw_.isValid() &&
            raw_.glyphIndexesForChars(&ch, 1, &glyph, &count) && glyph != 0)
            index = renderMask(glyph);
    }
    return index;
}

int GlyphPainter::renderMask(quint32 glyph) {
    const QRectF bounds = raw_.boundingRect(glyph);
    const int left = static_cast<int>(std::floor(bounds.left())) - kMaskMargin;
    const int top = static_cast<int>(std::floor(bounds.top())) - kMaskMargin;
    const int width = static_cast<int>(std::ceil(bounds.right())) + kMaskMargin - left;
    const int height = static_cast<int>(std::ceil(bounds.bottom())) + kMaskMargin - top;
    Mask mask;
    if (width > 0 && height > 0) {
        QImage ink(width, height, QImage::Format_ARGB32_Premultiplied);
        ink.fill(Qt::transparent);
        {
            QPainter painter(&ink);
            painter.setPen(Qt::white);
            QGlyphRun run;
            run.setRawFont(raw_);
            run.setGlyphIndexes({glyph});
            run.setPositions({QPointF(-left, -top)});
            painter.drawGlyphRun(QPointF(0, 0), run);
        }
        // Only the box that holds ink is kept; a blank glyph (a space) keeps nothing.
        QRect inked;
        for (int row = 0; row < height; ++row) {
            const auto* line = reinterpret_cast<const QRgb*>(ink.constScanLine(row));
            for (int col = 0; col < width; ++col)
                if (qAlpha(line[col]) != 0) inked |= QRect(col, row, 1, 1);
        }
        if (!inked.isEmpty()) {
            mask.left = left + inked.left();
            mask.top = top + inked.top();
            mask.width = inked.width();
            mask.height = inked.height();
            mask.stride = (mask.width + kStrideAlign - 1) / kStrideAlign * kStrideAlign;
            mask.offset = masks_.size();
            masks_.resize(masks_.size() + static_cast<std::size_t>(mask.stride * mask.height), 0);
            for (int row = 0; row < mask.height; ++row) {
                const auto* line =
                    reinterpret_cast<const QRgb*>(ink.constScanLine(inked.top() + row)) +
                    inked.left();
                quint8* out = masks_.data() + mask.offset + row * mask.stride;
                for (int col = 0; col < mask.width; ++col)
                    out[col] = static_cast<quint8>(qAlpha(line[col]));
            }
        }
    }
    maskList_.push_back(mask);
    return static_cast<int>(maskList_.size()) - 1;
}

// Row by row across the whole line rather than glyph by glyph: the image is walked along its
// rows, which is what keeps a full repaint within its few milliseconds.
void GlyphPainter::blendLine(Canvas& canvas, int bandTop, int bandBottom, quint32 colour) const {
    int first = std::numeric_limits<int>::max();
    int last = std::numeric_limits<int>::min();
    for (const Placement& p : placements_) {
        first = std::min(first, p.top);
        last = std::max(last, p.top + p.height);
    }
    first = std::max(first, bandTop);
    last = std::min(last, bandBottom);
    const quint8* coverage = masks_.data();
    for (int y = first; y < last; ++y) {
        auto* line = reinterpret_cast<quint32*>(canvas.bits + y * canvas.bytesPerLine);
        for (const Placement& p : placements_) {
            const unsigned row = static_cast<unsigned>(y - p.top);
            if (row >= static_cast<unsigned>(p.height)) continue;
            blendSpan(line + p.x, coverage + p.offset + row * static_cast<unsigned>(p.stride),
                      p.count, p.padded, colour);
        }
    }
}

void GlyphPainter::place(const Canvas& canvas, const Mask& mask, int x, int baseline) {
    // 64-bit so that no cell position, however far off the image, can overflow.
    const qint64 wideLeft = qint64(x) + mask.left;
    if (mask.width == 0 || wideLeft >= canvas.width || wideLeft + mask.width <= 0) return;
    const int left = static_cast<int>(wideLeft);
    const int fromCol = std::max(0, -left);
    const int toCol = std::min(mask.width, canvas.width - left);
    Placement p;
    p.offset = mask.offset + static_cast<std::size_t>(fromCol);
    p.stride = mask.stride;
    p.top = baseline + mask.top;
    p.height = mask.height;
    p.x = left + fromCol;
    p.count = toCol - fromCol;
    p.padded = fromCol == 0 && toCol == mask.width && left + mask.stride <= canvas.width;
    placements_.push_back(p);
}

void GlyphPainter::paintRow(QImage& image, int y, std::u16string_view text, std::span<const int> xs,
                            const QColor& colour) {
    const std::size_t count = std::min(text.size(), xs.size());
    if (count == 0 || image.isNull() || y >= image.height() || qint64(y) + lineHeight_ <= 0) return;
    text = text.substr(0, count);
    xs = xs.first(count);
    const int bandTop = std::max(y, 0);
    const int bandBottom =
        static_cast<int>(std::min<qint64>(qint64(y) + lineHeight_, image.height()));
    const QRect band(0, bandTop, image.width(), bandBottom - bandTop);
    const int baseline = y + ascent_;
    const quint32 rgb = colour.rgb() & 0xFFFFFFu;
    Canvas canvas{image.bits(), image.bytesPerLine(), image.width(), image.height()};

    placements_.clear();
    std::vector<std::size_t> fallbacks;
    for (std::size_t i = 0; i < count; ++i) {
        const int index = maskFor(text[i]);
        if (index < 0)
            fallbacks.push_back(i);
        else
            place(canvas, maskList_[static_cast<std::size_t>(index)], xs[i], baseline);
    }
    blendLine(canvas, bandTop, bandBottom, rgb);
    if (!fallbacks.empty()) {
        // A character the grid font lacks goes through Qt's font fallback: slow, and rare.
        QPainter painter(&image);
        painter.setClipRect(band);
        painter.setFont(plainFont_);
        painter.setPen(colour);
        for (std::size_t k = 0; k < fallbacks.size(); ++k) {
            const std::size_t i = fallbacks[k];
            const bool pair = QChar::isHighSurrogate(text[i]) && i + 1 < count &&
                              QChar::isLowSurrogate(text[i + 1]);
            if (pair && k + 1 < fallbacks.size() && fallbacks[k + 1] == i + 1) ++k;
            const QString units(reinterpret_cast<const QChar*>(text.data() + i), pair ? 2 : 1);
            painter.drawText(QPointF(xs[i], baseline), units);
        }
    }
    if (font_.underline() || font_.strikeOut())
        paintDecorations(image, band, baseline, text, xs, colour);
}

void GlyphPainter::paintDecorations(QImage& image, const QRect& band, int baseline,
                                    std::u16string_view text, std::span<const int> xs,
                                    const QColor& colour) const {
    const auto [first, last] = std::minmax_element(xs.begin(), xs.end());
    const auto lastIndex = static_cast<std::size_t>(last - xs.begin());
    const QFontMetricsF metrics(plainFont_);
    const qint64 left = std::max<qint64>(*first, -1);
    const qint64 right = std::min<qint64>(
        qint64(*last) + std::llround(metrics.horizontalAdvance(QChar(text[lastIndex]))),
        image.width() + 1);
    if (right <= left) return;
    const int x = static_cast<int>(left);
    const int width = static_cast<int>(right - left);
    QPainter painter(&image);
    if (font_.underline())
        painter.fillRect(band & QRect(x, baseline + underlineOffset_, width, lineThickness_),
                         colour);
    if (font_.strikeOut())
        painter.fillRect(band & QRect(x, baseline - strikeOutOffset_, width, lineThickness_),
                         colour);
}

}  // namespace veldran
