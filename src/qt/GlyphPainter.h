// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QFont>
#include <QRawFont>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class QColor;
class QImage;
class QPainter;
class QRect;

namespace veldran {

// Draws a row of characters at given cell positions into an RGB32 image. Qt's own text paths
// cost about a microsecond per glyph (per-call setup and its glyph cache lookups), too slow for
// a grid of 14,000 cells redrawn at once. Here each character's glyph is rendered once into a
// coverage mask and later blended straight into the image's pixels.
//
// A character takes one cell, or two when it is double-width (CodePage932::isDoubleWidth); a
// cell is cellWidth() wide. Its glyph, from the font or from the font Qt falls back to for it,
// is centred in its cells and cut at their edges and at the row's band, so that no ink reaches
// a neighbouring cell whatever the font's own advances are. Positions are in the image's
// device-independent pixels; the ink is rendered at its device pixel ratio. Surrogates, which no
// character of code page 932 needs, draw nothing.
//
// Rendering a kanji's mask takes tens of microseconds, and a screen of new ones thousands of
// them: a thread of the painter's own renders the masks of every character of the code page
// ahead, for each font and pixel ratio, so that scrolling to new text does not wait for them.
// Glyphs that come from a fallback font are rendered when first drawn, on the window's thread.
class GlyphPainter {
public:
    // `prepareAhead` false renders each mask when it is first drawn, and only then.
    explicit GlyphPainter(const QFont& font, bool prepareAhead = true);
    ~GlyphPainter();
    GlyphPainter(const GlyphPainter&) = delete;
    GlyphPainter& operator=(const GlyphPainter&) = delete;

    void setFont(const QFont& font);
    // True once the masks rendered ahead are in use (for tests and benchmarks).
    [[nodiscard]] bool preparedAhead();
    // How many masks were rendered as they were first drawn, on the window's thread.
    [[nodiscard]] std::size_t masksRenderedOnDemand() const { return renderedOnDemand_; }
    [[nodiscard]] const QFont& font() const { return font_; }
    // The font's line height in whole pixels, rounded as the grid measures its rows: a row's
    // band is [y, y + lineHeight()), and no ink falls outside it, so that bands of rows this far
    // apart never share a pixel.
    [[nodiscard]] int lineHeight() const { return lineHeight_; }
    // The width of " " rounded as the grid rounds it: the cells the grid places characters in.
    [[nodiscard]] int cellWidth() const { return cellWidth_; }

    // `y` is the top of the line; character i starts at xs[i]. Transparent: only the ink is set.
    void paintRow(QImage& image, int y, std::u16string_view text, std::span<const int> xs,
                  const QColor& colour);

private:
    // Coverage of one glyph's inked box, rows `stride` bytes apart (padded with zeros to a
    // multiple of 8 so that the blend can take whole groups of pixels). In device pixels.
    struct Mask {
        std::size_t offset = 0;  // into masks_
        int left = 0;            // from the left edge of the character's first cell
        int top = 0;             // from the baseline
        int width = 0;           // 0 for a glyph without ink
        int height = 0;
        int stride = 0;
    };
    struct Canvas {
        uchar* bits;
        qsizetype bytesPerLine;
        int width;
        int height;
    };
    static constexpr int kNotLookedUp = -1;

    void setScale(qreal devicePixelRatio);
    [[nodiscard]] qint64 toDevice(qint64 v) const;
    [[nodiscard]] int maskFor(char16_t unit);
    // The mask of one glyph centred in cells `cellsWidth` device pixels wide, its coverage
    // appended to `coverage`. Used by the thread that renders ahead too: it reads nothing of the
    // painter.
    [[nodiscard]] static Mask renderMask(const QRawFont& raw, quint32 glyph, double cellsWidth,
                                         std::vector<quint8>& coverage);
    // The glyph of a unit in `raw` itself, or nothing where a fallback font must give it.
    [[nodiscard]] static std::optional<quint32> glyphOf(const QRawFont& raw, char16_t unit);
    [[nodiscard]] int addMask(const Mask& mask);
    class Preparer;
    void startPreparing();
    // Takes in what was rendered ahead, once it is all there.
    void adoptPrepared();
    // One glyph of the line being drawn, already clipped to its cells and the image's width.
    struct Placement {
        std::size_t offset;  // into masks_, which may still grow while the line is collected
        int stride;
        int top;
        int height;
        int x;
        int count;
        bool padded;
    };
    void place(const Canvas& canvas, const Mask& mask, qint64 cellLeft, qint64 cellRight,
               int baseline);
    void blendLine(Canvas& canvas, int bandTop, int bandBottom, quint32 colour) const;
    void paintDecorations(QImage& image, int y, int ascent, std::u16string_view text,
                          std::span<const int> xs, const QColor& colour) const;

    QFont font_;
    QFont plainFont_;  // without underline and strike-out, which are drawn once per row
    QRawFont raw_;     // at the device pixel ratio of the image last drawn into
    qreal scale_ = 1;
    int ascent_ = 0;  // from the top of the band to the baseline, device pixels
    int logicalAscent_ = 0;
    int underlineOffset_ = 0;
    int strikeOutOffset_ = 0;
    int lineThickness_ = 1;
    int lineHeight_ = 1;
    int cellWidth_ = 1;
    std::vector<int> maskIndex_;  // by UTF-16 unit: index into maskList_, or kNotLookedUp
    std::vector<Mask> maskList_;
    std::vector<quint8> masks_;  // all masks back to back, for locality
    std::vector<Placement> placements_;
    bool prepareAhead_ = true;
    std::unique_ptr<Preparer> preparer_;  // while masks are being rendered ahead
    bool prepared_ = false;
    std::size_t renderedOnDemand_ = 0;
};

}  // namespace veldran
