#include "platform/qt/GlyphPainter.h"

#include "platform/qt/BlendKernels.h"

#include <QChar>
#include <QColor>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

#include "platform/CodePage932.h"

namespace veldran {

namespace {

constexpr int kMaskMargin = 1;  // antialiasing reaches a little past the outline's bounds
constexpr int kStrideAlign = 8;

}  // namespace

// Renders the masks of a list of characters on a thread of its own, in its own copy of the font,
// for a painter to take in once they are all there. Stopped early when the painter no longer
// wants them.
class GlyphPainter::Preparer {
public:
    struct Result {
        std::vector<char16_t> units;
        std::vector<int> masks;  // by unit: index into `list`, or kMissing
        std::vector<Mask> list;
        std::vector<quint8> coverage;
    };

    Preparer(const QFont& font, std::vector<char16_t> units)
        : thread_([this, font, units = std::move(units)] { run(font, units); }) {}
    ~Preparer() {
        stop_ = true;
        thread_.join();
    }
    Preparer(const Preparer&) = delete;
    Preparer& operator=(const Preparer&) = delete;

    // The masks once they are all rendered, else nothing.
    [[nodiscard]] std::unique_ptr<Result> take() {
        return done_.load(std::memory_order_acquire) ? std::move(result_) : nullptr;
    }

private:
    void run(const QFont& font, const std::vector<char16_t>& units) {
        const QRawFont raw = QRawFont::fromFont(font);
        auto result = std::make_unique<Result>();
        result->units = units;
        for (const char16_t unit : units) {
            if (stop_.load(std::memory_order_relaxed)) return;
            const std::optional<quint32> glyph = glyphOf(raw, unit);
            if (!glyph) {
                result->masks.push_back(kMissing);
                continue;
            }
            result->list.push_back(renderMask(raw, *glyph, result->coverage));
            result->masks.push_back(static_cast<int>(result->list.size()) - 1);
        }
        result_ = std::move(result);
        done_.store(true, std::memory_order_release);
    }

    std::atomic<bool> stop_{false};
    std::atomic<bool> done_{false};
    std::unique_ptr<Result> result_;
    std::thread thread_;  // last: it starts once the rest is ready
};

GlyphPainter::GlyphPainter(const QFont& font, bool prepareAhead) : prepareAhead_(prepareAhead) {
    setFont(font);
}

GlyphPainter::~GlyphPainter() = default;

void GlyphPainter::startPreparing() {
    preparer_.reset();
    prepared_ = false;
    if (!prepareAhead_ || !raw_.isValid()) return;
    try {
        preparer_ = std::make_unique<Preparer>(plainFont_, CodePage932::instance().characters());
    } catch (const std::system_error&) {
        // No thread to be had: each mask is rendered when it is first drawn.
    }
}

void GlyphPainter::adoptPrepared() {
    if (preparer_ == nullptr) return;
    const std::unique_ptr<Preparer::Result> result = preparer_->take();
    if (result == nullptr) return;
    preparer_.reset();
    prepared_ = true;
    const std::size_t base = masks_.size();
    masks_.insert(masks_.end(), result->coverage.begin(), result->coverage.end());
    for (std::size_t i = 0; i < result->units.size(); ++i) {
        int& index = maskIndex_[result->units[i]];
        if (index != kNotLookedUp) continue;  // drawn meanwhile
        const int prepared = result->masks[i];
        if (prepared == kMissing) {
            index = kMissing;
            continue;
        }
        Mask mask = result->list[static_cast<std::size_t>(prepared)];
        mask.offset += base;
        maskList_.push_back(mask);
        index = static_cast<int>(maskList_.size()) - 1;
    }
}

bool GlyphPainter::preparedAhead() {
    adoptPrepared();
    return prepared_;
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
    startPreparing();
}

std::optional<quint32> GlyphPainter::glyphOf(const QRawFont& raw, char16_t unit) {
    const QChar ch(unit);
    int count = 1;
    quint32 glyph = 0;
    if (!ch.isSurrogate() && raw.isValid() && raw.glyphIndexesForChars(&ch, 1, &glyph, &count) &&
        glyph != 0)
        return glyph;
    return std::nullopt;
}

int GlyphPainter::maskFor(char16_t unit) {
    int& index = maskIndex_[unit];
    if (index == kNotLookedUp) {
        index = kMissing;
        if (const std::optional<quint32> glyph = glyphOf(raw_, unit)) {
            maskList_.push_back(renderMask(raw_, *glyph, masks_));
            index = static_cast<int>(maskList_.size()) - 1;
            ++renderedOnDemand_;
        }
    }
    return index;
}

GlyphPainter::Mask GlyphPainter::renderMask(const QRawFont& raw, quint32 glyph,
                                            std::vector<quint8>& coverage) {
    const QRectF bounds = raw.boundingRect(glyph);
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
            run.setRawFont(raw);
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
            mask.offset = coverage.size();
            coverage.resize(coverage.size() + static_cast<std::size_t>(mask.stride * mask.height),
                            0);
            for (int row = 0; row < mask.height; ++row) {
                const auto* line =
                    reinterpret_cast<const QRgb*>(ink.constScanLine(inked.top() + row)) +
                    inked.left();
                quint8* out = coverage.data() + mask.offset + row * mask.stride;
                for (int col = 0; col < mask.width; ++col)
                    out[col] = static_cast<quint8>(qAlpha(line[col]));
            }
        }
    }
    return mask;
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

    adoptPrepared();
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
