// SPDX-License-Identifier: GPL-3.0-or-later

// Where the ink of a character lands: in its own cell or cells, in any monospace font at any size
// and at device pixel ratios 1 and 2, whatever the font's own advances. The cells are measured
// as the grid measures them: the rounded width and height of " ".

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "qt/FontChoice.h"
#include "qt/GlyphPainter.h"
#include "qt/PlatformFixture.h"
#include "qt/SurfaceWidget.h"

namespace veldran::test {
namespace {

constexpr char16_t kKanji = u'\u6F22';

// One family with Japanese glyphs of its own, two whose Japanese comes from a fallback font.
const char* const kFamilies[] = {"Noto Sans Mono CJK JP", "DejaVu Sans Mono", "Noto Mono"};

struct Cells {
    int width = 0;
    int height = 0;
};

Cells measuredCells(const QFont& font) {
    const QFontMetricsF metrics(font);
    return {static_cast<int>(std::nearbyint(metrics.horizontalAdvance(QStringLiteral(" ")))),
            static_cast<int>(std::nearbyint(metrics.height()))};
}

// A character and the grid column of its first cell.
struct Placed {
    char16_t c;
    int col;
    int cells;
};

// Columns [left, right) and rows [top, bottom) of the lit pixels; empty when nothing is lit.
struct Ink {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
    [[nodiscard]] bool empty() const { return right <= left; }
};

Ink inkOf(const QImage& image) {
    Ink ink{image.width(), 0, image.height(), 0};
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == 0) continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x + 1);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y + 1);
        }
    }
    return ink;
}

bool lit(const QImage& image, int x, int y) {
    return (image.pixel(x, y) & 0xFFFFFF) != 0;
}

// A row of `placed` on the middle of three row bands, so that ink above or below its band shows.
class RowCanvas {
public:
    RowCanvas(const QFont& font, qreal ratio, int columns)
        : painter_(font), cells_(measuredCells(font)), ratio_(ratio), columns_(columns) {}

    [[nodiscard]] const Cells& cells() const { return cells_; }
    [[nodiscard]] int device(int v) const { return static_cast<int>(std::lround(v * ratio_)); }

    QImage paint(const std::vector<Placed>& placed) {
        QImage image(device(columns_ * cells_.width), device(3 * cells_.height),
                     QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio_);
        image.fill(Qt::black);
        std::u16string text;
        std::vector<int> xs;
        for (const Placed& p : placed) {
            text.push_back(p.c);
            xs.push_back(p.col * cells_.width);
        }
        painter_.paintRow(image, cells_.height, text, xs, QColor(0xE0, 0xE0, 0xE0));
        return image;
    }

    // Device pixels of a character's cells and of the row's band.
    [[nodiscard]] QRect cellsOf(const Placed& p) const {
        const int left = device(p.col * cells_.width);
        const int top = device(cells_.height);
        return {QPoint(left, top), QPoint(device((p.col + p.cells) * cells_.width) - 1,
                                          device(2 * cells_.height) - 1)};
    }

private:
    GlyphPainter painter_;
    Cells cells_;
    qreal ratio_;
    int columns_;
};

// Each character of the row alone, then the row: each inks only its own cells (the left and the
// right one of a double-width character alike), and the row is its characters side by side.
void expectEachInItsCells(RowCanvas& canvas, const std::vector<Placed>& row) {
    const QImage whole = canvas.paint(row);
    QImage merged(whole.size(), whole.format());
    merged.setDevicePixelRatio(whole.devicePixelRatio());
    merged.fill(Qt::black);
    for (const Placed& p : row) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << int(p.c) << " at column " << p.col);
        const QImage alone = canvas.paint({p});
        const Ink ink = inkOf(alone);
        ASSERT_FALSE(ink.empty()) << "no ink";
        const QRect cells = canvas.cellsOf(p);
        EXPECT_GE(ink.left, cells.left());
        EXPECT_LE(ink.right, cells.right() + 1);
        EXPECT_GE(ink.top, cells.top());
        EXPECT_LE(ink.bottom, cells.bottom() + 1);
        if (p.cells == 2) {
            const int middle = canvas.device((p.col + 1) * canvas.cells().width);
            EXPECT_LT(ink.left, middle) << "the left cell holds ink";
            EXPECT_GT(ink.right, middle) << "the right cell holds ink";
        }
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                if (lit(alone, x, y)) merged.setPixel(x, y, alone.pixel(x, y));
    }
    EXPECT_EQ(whole, merged);
}

struct Size {
    const char* family;
    int points;
    qreal ratio;
};

std::string describe(const Size& s) {
    return std::string(s.family) + " " + std::to_string(s.points) + " pt at ratio " +
           std::to_string(static_cast<int>(s.ratio));
}

template <class Check>
void forEverySize(Check&& check) {
    for (const char* family : kFamilies) {
        if (!QFontDatabase::families().contains(QString::fromUtf8(family))) {
            ADD_FAILURE() << family << " is not installed (scripts/deps.sh installs it)";
            continue;
        }
        for (int points = 8; points <= 36; ++points) {
            for (const qreal ratio : {1.0, 2.0}) {
                const Size size{family, points, ratio};
                SCOPED_TRACE(describe(size));
                check(size, QFont(QString::fromUtf8(family), points));
            }
        }
    }
}

TEST(GlyphPlacement, KanaAndLatinBetweenBarsEachInkOnlyTheirOwnCells) {
    // "|あ|A|"
    const std::vector<Placed> row = {
        {u'|', 0, 1}, {u'\u3042', 1, 2}, {u'|', 3, 1}, {u'A', 4, 1}, {u'|', 5, 1}};
    forEverySize([&](const Size& size, const QFont& font) {
        RowCanvas canvas(font, size.ratio, 6);
        expectEachInItsCells(canvas, row);
    });
}

// The ink box of `c` in the font Qt's text layout draws it in, against the glyph's advance:
// how much more room its ink leaves on the left than on the right, in device pixels.
double inkOffCentre(const QFont& font, char16_t c, qreal ratio) {
    QTextLayout layout(QString(QChar(c)), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.isEmpty()) return 0;
    QRawFont raw = runs.front().rawFont();
    raw.setPixelSize(raw.pixelSize() * ratio);
    const quint32 glyph = runs.front().glyphIndexes().front();
    const QRectF bounds = raw.boundingRect(glyph);
    const double advance = raw.advancesForGlyphIndexes(QList<quint32>{glyph}).front().x();
    return bounds.left() - (advance - bounds.right());
}

TEST(GlyphPlacement, KanjiFromAFallbackFontIsCentredInItsTwoCells) {
    forEverySize([&](const Size& size, const QFont& font) {
        const bool ownKanji = QRawFont::fromFont(font).supportsCharacter(QChar(kKanji));
        EXPECT_EQ(ownKanji, std::string(size.family) == kFamilies[0]) << "falls back as expected";
        RowCanvas canvas(font, size.ratio, 4);
        const Placed kanji{kKanji, 1, 2};
        expectEachInItsCells(canvas, {{u'|', 0, 1}, kanji, {u'|', 3, 1}});

        const Ink ink = inkOf(canvas.paint({kanji}));
        const QRect cells = canvas.cellsOf(kanji);
        const double leftGap = ink.left - cells.left();
        const double rightGap = cells.right() + 1 - ink.right;
        // Rounded to whole pixels, antialiasing a pixel either way.
        EXPECT_NEAR(leftGap - rightGap, inkOffCentre(font, kKanji, size.ratio), 2.5)
            << "gaps " << leftGap << " and " << rightGap;
    });
}

// How many rows of pixels Qt itself inks for `c`, top to bottom, in the font, uncut, at `ratio`.
int wholeInkRows(const QFont& font, char16_t c, qreal ratio) {
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(raw.pixelSize() * ratio);
    const QChar ch(c);
    quint32 glyph = 0;
    int count = 1;
    if (!raw.glyphIndexesForChars(&ch, 1, &glyph, &count)) return 0;
    const int em = static_cast<int>(std::ceil(raw.pixelSize()));
    QImage tall(4 * em, 4 * em, QImage::Format_ARGB32_Premultiplied);
    tall.fill(Qt::transparent);
    {
        QPainter painter(&tall);
        painter.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(em, 2 * em)});
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    int first = tall.height();
    int last = -1;
    for (int y = 0; y < tall.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(tall.constScanLine(y));
        if (std::none_of(line, line + tall.width(), [](QRgb p) { return qAlpha(p) != 0; }))
            continue;
        first = std::min(first, y);
        last = y;
    }
    return last - first + 1;
}

// The band is the font's height rounded, less than its glyphs reach once hinted in some fonts:
// the underscore and the descenders still show whole, above the next row's band.
TEST(GlyphPlacement, TheUnderscoreAndTheDescendersShowWhole) {
    forEverySize([&](const Size& size, const QFont& font) {
        RowCanvas canvas(font, size.ratio, 2);
        for (const char16_t c : u"_gjpqy|") {
            if (c == 0) continue;
            SCOPED_TRACE(testing::Message() << char(c));
            const Placed alone{c, 0, 1};
            const Ink ink = inkOf(canvas.paint({alone}));
            EXPECT_EQ(ink.bottom - ink.top, wholeInkRows(font, c, size.ratio));
            EXPECT_LE(ink.bottom, canvas.cellsOf(alone).bottom() + 1);
        }
    });
}

// A glyph wider than its cells is cut at their edges, not spread over the next cell: an italic
// W leans out of its cell in every font.
TEST(GlyphPlacement, InkThatWouldReachANeighbourIsCutAtTheCellsEdge) {
    for (const char* family : kFamilies) {
        SCOPED_TRACE(family);
        QFont font(QString::fromUtf8(family), 20);
        font.setItalic(true);
        font.setBold(true);
        RowCanvas canvas(font, 1, 8);
        expectEachInItsCells(
            canvas,
            {{u'W', 1, 1}, {u'\u3042', 2, 2}, {u'@', 4, 1}, {u'\u2588', 5, 2}, {u'_', 7, 1}});
    }
}

// The real surface, at the device pixel ratio of the screen it is on: the test run with
// QT_SCALE_FACTOR=2 puts these at ratio 2.
class SurfaceCells : public PlatformFixture {
protected:
    const QImage& image() {
        return static_cast<SurfaceWidget*>(platform->surfaceWidget())->image();
    }
    Surface& surface() { return platform->surface(); }
    [[nodiscard]] int device(int v) const { return static_cast<int>(std::lround(v * ratio)); }

    void useFont(const char* family, int points) {
        FontStyle font = surface().font();
        font.family = family;
        font.pointSize = points;
        surface().setFont(font);
        cell = static_cast<int>(std::nearbyint(surface().textWidth(u" ")));
        line = static_cast<int>(std::nearbyint(surface().textHeight(u" ")));
        surface().setSize(12 * cell, 4 * line);
        ratio = image().devicePixelRatio();
    }

    int cell = 0;
    int line = 0;
    qreal ratio = 1;
};

TEST_F(SurfaceCells, TheImageHasTheScreensPixelRatio) {
    useFont(kFamilies[0], 12);
    EXPECT_EQ(ratio, platform->surfaceWidget()->devicePixelRatioF());
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    if (!factor.isEmpty()) {
        EXPECT_EQ(ratio, factor.toDouble());
    }
    EXPECT_EQ(image().size(), QSize(device(12 * cell), device(4 * line)));
}

TEST_F(SurfaceCells, MarkerBoxAndSelectionLinesStandOnTheCellsOfTheirCharacters) {
    for (const char* family : kFamilies) {
        for (const int points : {10, 11, 14, 16}) {
            SCOPED_TRACE(testing::Message() << family << " " << points << " pt");
            useFont(family, points);
            struct Character {
                char16_t c;
                int col;
                int cells;
            };
            // Kana, Latin, and a kanji that comes from a fallback font in two of the families.
            for (const Character& ch :
                 {Character{u'\u3042', 1, 2}, Character{u'A', 4, 1}, Character{kKanji, 6, 2}}) {
                SCOPED_TRACE(ch.col);
                const int col = ch.col;
                const int cells = ch.cells;
                surface().clear();
                const int x[] = {col * cell};
                surface().printRow(line, std::u16string(1, ch.c), x);
                const Ink glyph = inkOf(image());
                ASSERT_FALSE(glyph.empty());

                surface().clear();
                surface().drawBox(col * cell, line, (col + cells) * cell, 2 * line, 0xFFFFFF);
                const Ink box = inkOf(image());
                EXPECT_EQ(box.left, device(col * cell));
                EXPECT_EQ(box.top, device(line));
                EXPECT_EQ(box.right, device((col + cells) * cell + 1));
                EXPECT_EQ(box.bottom, device(2 * line + 1));
                // The glyph lies between the box's left edge and its right edge, which is the
                // next cell's first column.
                EXPECT_GE(glyph.left, box.left);
                EXPECT_LE(glyph.right, device((col + cells) * cell));
                EXPECT_GE(glyph.top, box.top);
                EXPECT_LE(glyph.bottom, device(2 * line));

                surface().clear();
                surface().drawLine(col * cell, line, 12 * cell, line, 0xFF0000);
                surface().drawLine(col * cell, 2 * line, 0, 2 * line, 0xFF0000);
                const QImage& lines = image();
                EXPECT_TRUE(lit(lines, device(col * cell), device(line)));
                EXPECT_FALSE(lit(lines, device(col * cell) - 1, device(line)));
                // The lower one runs left from the cell's left edge.
                EXPECT_TRUE(lit(lines, device(col * cell) - 1, device(2 * line)));
                EXPECT_FALSE(lit(lines, device(col * cell + 1), device(2 * line)));
            }
        }
    }
}

}  // namespace
}  // namespace veldran::test
