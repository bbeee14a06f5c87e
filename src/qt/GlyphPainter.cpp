// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/GlyphPainter.h"

#include "platform/BlendKernels.h"

#include <QChar>
#include <QColor>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <system_error>

#include "platform/CodePage932.h"
#include "platform/HelperThread.h"

namespace veldran {

namespace {

constexpr int kMaskMargin = 1;  // antialiasing reaches a little past the outline's bounds
constexpr int kStrideAlign = 8;

int roundHalfUp(double v) {
    return static_cast<int>(std::floor(v + 0.5));
}

// The glyph Qt's own text layout would draw for `unit`, from the font or from the font it
// falls back to. Nothing for a lone surrogate, which is no character.
bool fallbackGlyph(const QFont& font, char16_t unit, QRawFont& raw, quint32& glyph) {
    if (QChar::isSurrogate(unit)) return false;
    QTextLayout layout(QString(QChar(unit)), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.glyphIndexes().isEmpty() || !run.rawFont().isValid()) continue;
        raw = run.rawFont();
        glyph = run.glyphIndexes().front();
        return true;
    }
    return false;
}

}  // namespace

// Renders the masks of a list of characters on a thread of its own, for a painter to take in
// once they are all there; stopped early when the painter no longer wants them. The thread
// shares no Qt object with the window's thread: it gets the font as its description, a text of
// its own, and makes its own font and raw font from it (a copy of the painter's QFont would
// share the font's private data and its caches, which the window's thread fills as it measures
// text). Until `done_` is set the result is the thread's alone, and afterwards the painter's.
class GlyphPainter::Preparer {
public:
    static constexpr int kMissing = -1;  // the font itself has no glyph for the unit
    struct Result {
        std::vector<char16_t> units;
        std::vector<int> masks;  // by unit: index into `list`, or kMissing
        std::vector<Mask> list;
        std::vector<quint8> coverage;
    };

    Preparer(const QFont& font, qreal scale, int cellWidth, std::vector<char16_t> units)
        : thread_("veldran-glyphs", [this, description = ownCopy(font.toString()), scale, cellWidth,
                                     units = std::move(units)](const std::stop_token& stop) {
              run(description, scale, cellWidth, units, stop);
          }) {}
    ~Preparer() = default;  // the thread stops after the mask it is rendering
    Preparer(const Preparer&) = delete;
    Preparer& operator=(const Preparer&) = delete;

    // The masks once they are all rendered, else nothing.
    [[nodiscard]] std::unique_ptr<Result> take() {
        return done_.load(std::memory_order_acquire) ? std::move(result_) : nullptr;
    }

private:
    // A text that shares no data with the one it is made from.
    [[nodiscard]] static std::u16string ownCopy(const QString& text) {
        return {reinterpret_cast<const char16_t*>(text.utf16()),
                static_cast<std::size_t>(text.size())};
    }

    void run(const std::u16string& description, qreal scale, int cellWidth,
             const std::vector<char16_t>& units, const std::stop_token& stop) {
        try {
            render(description, scale, cellWidth, units, stop);
        } catch (const std::bad_alloc&) {
            // No result: each mask is rendered when it is first drawn.
        }
    }

    void render(const std::u16string& description, qreal scale, int cellWidth,
                const std::vector<char16_t>& units, const std::stop_token& stop) {
        QFont font;
        if (!font.fromString(QString::fromUtf16(description.data(),
                                                static_cast<qsizetype>(description.size())))) {
            return;  // each mask is then rendered when it is first drawn
        }
        QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid() && scale != 1) raw.setPixelSize(raw.pixelSize() * scale);
        auto result = std::make_unique<Result>();
        result->units = units;
        for (const char16_t unit : units) {
            if (stop.stop_requested()) return;
            const std::optional<quint32> glyph = glyphOf(raw, unit);
            if (!glyph) {
                result->masks.push_back(kMissing);
                continue;
            }
            const int cells = CodePage932::isDoubleWidth(unit) ? 2 : 1;
            result->list.push_back(
                renderMask(raw, *glyph, cells * cellWidth * scale, result->coverage));
            result->masks.push_back(static_cast<int>(result->list.size()) - 1);
        }
        result_ = std::move(result);
        done_.store(true, std::memory_order_release);
    }

    std::atomic<bool> done_{false};
    std::unique_ptr<Result> result_;
    HelperThread thread_;  // last: it starts once the rest is ready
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
        preparer_ = std::make_unique<Preparer>(plainFont_, scale_, cellWidth_,
                                               CodePage932::instance().characters());
    } catch (const std::system_error&) {
        // No thread to be had: each mask is rendered when it is first drawn.
    } catch (const std::bad_alloc&) {
        // Nor the memory for one, which a paint must not fail over.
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
        const int prepared = result->masks[i];
        // Drawn meanwhile, or left to the fallback font when first drawn.
        if (index != kNotLookedUp || prepared == Preparer::kMissing) continue;
        Mask mask = result->list[static_cast<std::size_t>(prepared)];
        mask.offset += base;
        index = addMask(mask);
    }
}

bool GlyphPainter::preparedAhead() {
    adoptPrepared();
    return prepared_;
}

int GlyphPainter::addMask(const Mask& mask) {
    maskList_.push_back(mask);
    return static_cast<int>(maskList_.size()) - 1;
}

void GlyphPainter::setFont(const QFont& font) {
    font_ = font;
    plainFont_ = font;
    plainFont_.setUnderline(false);
    plainFont_.setStrikeOut(false);
    const QFontMetricsF metrics(font_);
    underlineOffset_ = static_cast<int>(std::lround(metrics.underlinePos()));
    strikeOutOffset_ = static_cast<int>(std::lround(metrics.strikeOutPos()));
    lineThickness_ = std::max(1, static_cast<int>(std::lround(metrics.lineWidth())));
    // Half to even, as the grid's own rounding of the same sizes.
    lineHeight_ = std::max(1, static_cast<int>(std::nearbyint(metrics.height())));
    cellWidth_ = std::max(1, static_cast<int>(std::nearbyint(metrics.horizontalAdvance(u' '))));
    const qreal scale = scale_;
    scale_ = 0;
    setScale(scale);
}

void GlyphPainter::setScale(qreal devicePixelRatio) {
    if (devicePixelRatio == scale_) return;
    scale_ = devicePixelRatio;
    raw_ = QRawFont::fromFont(plainFont_);
    if (raw_.isValid() && scale_ != 1) raw_.setPixelSize(raw_.pixelSize() * scale_);
    maskIndex_.assign(0x10000, kNotLookedUp);
    maskList_.clear();
    masks_.clear();
    // The band is the font's height rounded, often less than the rows its glyphs reach down to
    // once hinted. The underscore and the descenders of the printable ASCII characters stay
    // whole: the baseline rises as far as their ink needs, at the cost of the top of the tallest
    // glyphs.
    int descent = 0;
    for (char16_t c = 0x21; c < 0x7F; ++c) {
        const Mask& mask = maskList_[static_cast<std::size_t>(maskFor(c))];
        if (mask.width > 0) descent = std::max(descent, mask.top + mask.height);
    }
    const int band = static_cast<int>(std::floor(lineHeight_ * scale_));
    ascent_ = std::clamp(band - descent, 0,
                         static_cast<int>(std::lround(QFontMetricsF(font_).ascent() * scale_)));
    logicalAscent_ = static_cast<int>(std::lround(ascent_ / scale_));
    renderedOnDemand_ = 0;  // those were for measuring, not drawn
    startPreparing();
}

qint64 GlyphPainter::toDevice(qint64 v) const {
    if (scale_ == 1) return v;
    return std::llround(static_cast<double>(v) * scale_);
}

std::optional<quint32> GlyphPainter::glyphOf(const QRawFont& raw, char16_t unit) {
    const QChar ch(unit);
    int count = 1;
    quint32 glyph = 0;
    if (!ch.isSurrogate() && raw.isValid() && raw.glyphIndexesForChars(&ch, 1, &glyph, &count) &&
        glyph != 0) {
        return glyph;
    }
    return std::nullopt;
}

int GlyphPainter::maskFor(char16_t unit) {
    int& index = maskIndex_[unit];
    if (index != kNotLookedUp) return index;
    const double cellsWidth = (CodePage932::isDoubleWidth(unit) ? 2 : 1) * cellWidth_ * scale_;
    if (const std::optional<quint32> glyph = glyphOf(raw_, unit)) {
        index = addMask(renderMask(raw_, *glyph, cellsWidth, masks_));
        ++renderedOnDemand_;
        return index;
    }
    QRawFont fallback;
    quint32 glyph = 0;
    if (fallbackGlyph(plainFont_, unit, fallback, glyph)) {
        if (scale_ != 1) fallback.setPixelSize(fallback.pixelSize() * scale_);
        index = addMask(renderMask(fallback, glyph, cellsWidth, masks_));
        ++renderedOnDemand_;
    } else {
        index = addMask(Mask{});
    }
    return index;
}

GlyphPainter::Mask GlyphPainter::renderMask(const QRawFont& raw, quint32 glyph, double cellsWidth,
                                            std::vector<quint8>& coverage) {
    const QRectF bounds = raw.boundingRect(glyph);
    const int left = static_cast<int>(std::floor(bounds.left())) - kMaskMargin;
    const int top = static_cast<int>(std::floor(bounds.top())) - kMaskMargin;
    const int width = static_cast<int>(std::ceil(bounds.right())) + kMaskMargin - left;
    const int height = static_cast<int>(std::ceil(bounds.bottom())) + kMaskMargin - top;
    // The advance centred in the cells, to a whole pixel so that stems stay sharp.
    const double advance = raw.advancesForGlyphIndexes(QList<quint32>{glyph}).value(0).x();
    const int centring = roundHalfUp((cellsWidth - advance) / 2);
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
            mask.left = centring + left + inked.left();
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
                quint8* out = coverage.data() + mask.offset +
                              static_cast<std::size_t>(row) * static_cast<std::size_t>(mask.stride);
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
            blendSpan(line + p.x,
                      coverage + p.offset + std::size_t{row} * static_cast<std::size_t>(p.stride),
                      p.count, p.padded, colour);
        }
    }
}

// 64-bit so that no cell position, however far off the image, can overflow.
void GlyphPainter::place(const Canvas& canvas, const Mask& mask, qint64 cellLeft, qint64 cellRight,
                         int baseline) {
    if (mask.width == 0) return;
    const qint64 left = cellLeft + mask.left;
    const qint64 from = std::max({left, cellLeft, qint64{0}});
    const qint64 to = std::min({left + mask.width, cellRight, qint64{canvas.width}});
    if (from >= to) return;
    const int fromCol = static_cast<int>(from - left);
    const int toCol = static_cast<int>(to - left);
    Placement p;
    p.offset = mask.offset + static_cast<std::size_t>(fromCol);
    p.stride = mask.stride;
    p.top = baseline + mask.top;
    p.height = mask.height;
    p.x = static_cast<int>(from);
    p.count = toCol - fromCol;
    // Whole groups read only the mask's zero padding and write back what they read.
    p.padded = fromCol == 0 && toCol == mask.width && left + mask.stride <= canvas.width;
    placements_.push_back(p);
}

void GlyphPainter::paintRow(QImage& image, int y, std::u16string_view text, std::span<const int> xs,
                            const QColor& colour) {
    const std::size_t count = std::min(text.size(), xs.size());
    if (count == 0 || image.isNull()) return;
    setScale(image.devicePixelRatio());
    const qint64 top = toDevice(y);
    const qint64 bottom = toDevice(qint64(y) + lineHeight_);
    if (top >= image.height() || bottom <= 0) return;
    text = text.substr(0, count);
    xs = xs.first(count);
    const int bandTop = static_cast<int>(std::max<qint64>(top, 0));
    const int bandBottom = static_cast<int>(std::min<qint64>(bottom, image.height()));
    const int baseline = static_cast<int>(top) + ascent_;
    const quint32 rgb = colour.rgb() & 0xFFFFFFu;
    Canvas canvas{image.bits(), image.bytesPerLine(), image.width(), image.height()};

    adoptPrepared();
    placements_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const int index = maskFor(text[i]);
        const qint64 x = xs[i];
        const qint64 cells = CodePage932::isDoubleWidth(text[i]) ? 2 : 1;
        place(canvas, maskList_[static_cast<std::size_t>(index)], toDevice(x),
              toDevice(x + cells * cellWidth_), baseline);
    }
    blendLine(canvas, bandTop, bandBottom, rgb);
    if (font_.underline() || font_.strikeOut())
        paintDecorations(image, y, logicalAscent_, text, xs, colour);
}

// Through QPainter, in device-independent pixels: one line from the first cell to the end of
// the last, cut at the row's band.
void GlyphPainter::paintDecorations(QImage& image, int y, int ascent, std::u16string_view text,
                                    std::span<const int> xs, const QColor& colour) const {
    const auto [first, last] = std::minmax_element(xs.begin(), xs.end());
    const auto lastIndex = static_cast<std::size_t>(last - xs.begin());
    const qint64 cells = CodePage932::isDoubleWidth(text[lastIndex]) ? 2 : 1;
    const int width = static_cast<int>(std::ceil(image.width() / image.devicePixelRatio()));
    const qint64 left = std::max<qint64>(*first, -1);
    const qint64 right = std::min<qint64>(qint64(*last) + cells * cellWidth_, width + 1);
    if (right <= left) return;
    const int x = static_cast<int>(left);
    const int length = static_cast<int>(right - left);
    const QRect band(-1, y, width + 2, lineHeight_);
    const int base = y + ascent;
    QPainter painter(&image);
    if (font_.underline())
        painter.fillRect(band & QRect(x, base + underlineOffset_, length, lineThickness_), colour);
    if (font_.strikeOut())
        painter.fillRect(band & QRect(x, base - strikeOutOffset_, length, lineThickness_), colour);
}

}  // namespace veldran
