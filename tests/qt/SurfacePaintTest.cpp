// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>
#include <QWidget>
#include <cmath>
#include <limits>
#include <vector>

#include "qt/FontChoice.h"
#include "qt/PlatformFixture.h"
#include "qt/SurfaceWidget.h"

namespace veldran::test {
namespace {

class SurfacePaint : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        cell = static_cast<int>(surface().textWidth(u"A"));
        line = static_cast<int>(std::ceil(surface().textHeight(u"A")));
        surface().setSize(20 * cell, 4 * line);
    }

    Surface& surface() { return platform->surface(); }
    const QImage& image() {
        return static_cast<SurfaceWidget*>(platform->surfaceWidget())->image();
    }
    static bool lit(QRgb pixel) { return (pixel & 0xFFFFFF) != 0; }

    // Columns [first, last] that hold any ink, or {-1, -1}.
    std::pair<int, int> inkColumns(int top, int bottom) {
        int first = -1;
        int last = -1;
        for (int x = 0; x < image().width(); ++x) {
            for (int y = top; y < bottom; ++y) {
                if (lit(image().pixel(x, y))) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        }
        return {first, last};
    }

    int cell = 0;
    int line = 0;
};

TEST_F(SurfacePaint, DefaultGridFontHasWholeCellsAndDoubleWidthIsTwoCells) {
    EXPECT_EQ(surface().font().family, defaultFamily().toStdString());
    const double half = surface().textWidth(u"A");
    EXPECT_EQ(half, std::round(half));
    EXPECT_GT(half, 0);
    EXPECT_EQ(surface().textWidth(u"\u3042"), 2 * half);
    EXPECT_EQ(surface().textWidth(u"AB\u3042C"), 5 * half);
}

TEST_F(SurfacePaint, DoubleWidthCharacterCoversExactlyItsTwoCellsAndTheNextStartsAfter) {
    const std::vector<int> xs = {0, cell, 2 * cell, 4 * cell};
    surface().printRow(0, u"AB\u3042C", xs);
    const QImage row = image().copy();

    // Each character alone, at its own position, to tell whose ink is whose.
    struct Alone {
        std::u16string text;
        int x;
        int cells;
    };
    const Alone parts[] = {
        {u"A", 0, 1}, {u"B", cell, 1}, {u"\u3042", 2 * cell, 2}, {u"C", 4 * cell, 1}};
    QImage merged(row.size(), row.format());
    merged.fill(Qt::black);
    for (const Alone& part : parts) {
        SCOPED_TRACE(part.x);
        surface().clear();
        const int x[] = {part.x};
        surface().printRow(0, part.text, x);
        const auto [first, last] = inkColumns(0, line);
        ASSERT_GE(first, part.x);
        EXPECT_LT(last, part.x + part.cells * cell);
        if (part.cells == 2) {
            EXPECT_LT(first, part.x + cell) << "the left cell holds ink";
            EXPECT_GE(last, part.x + cell) << "the right cell holds ink";
        }
        for (int y = 0; y < merged.height(); ++y)
            for (int px = 0; px < merged.width(); ++px)
                if (lit(image().pixel(px, y))) merged.setPixel(px, y, image().pixel(px, y));
    }
    // Ink never overlaps, so the row is exactly its characters side by side.
    EXPECT_EQ(row, merged);
}

TEST_F(SurfacePaint, TextColourIsBlueGreenRed) {
    FontStyle font = surface().font();
    font.colour = 0x0000FF;  // red
    surface().setFont(font);
    const int x[] = {0};
    surface().printRow(0, u"\u25A0", x);  // a filled square: some pixels at full strength
    bool sawRed = false;
    for (int y = 0; y < line; ++y)
        for (int px = 0; px < 2 * cell; ++px) {
            const QColor c = image().pixelColor(px, y);
            EXPECT_EQ(c.green(), 0);
            EXPECT_EQ(c.blue(), 0);
            sawRed = sawRed || c.red() == 255;
        }
    EXPECT_TRUE(sawRed);
}

TEST_F(SurfacePaint, InkBlendsOverWhatIsAlreadyThere) {
    constexpr int kGrey = 0x40;
    static_cast<SurfaceWidget*>(platform->surfaceWidget())
        ->image()
        .fill(QColor(kGrey, kGrey, kGrey));
    FontStyle font = surface().font();
    font.colour = 0x0000FF;  // red
    surface().setFont(font);
    const std::vector<int> xs = {0, 2 * cell, 4 * cell, 5 * cell};
    surface().printRow(0, u"\u25A0\u3042gA", xs);
    int full = 0;
    int partial = 0;
    for (int y = 0; y < line; ++y) {
        for (int x = 0; x < 6 * cell; ++x) {
            const QColor c = image().pixelColor(x, y);
            // Each channel moves from the grey towards red by the same coverage.
            const double a = (c.red() - kGrey) / double(255 - kGrey);
            ASSERT_GE(a, 0.0) << x << "," << y;
            EXPECT_EQ(c.green(), c.blue()) << x << "," << y;
            EXPECT_NEAR(c.green(), kGrey * (1 - a), 1.0) << x << "," << y;
            full += c.red() == 255 ? 1 : 0;
            partial += (c.red() > kGrey && c.red() < 255) ? 1 : 0;
        }
    }
    EXPECT_GT(full, 0);
    EXPECT_GT(partial, 0);
}

TEST_F(SurfacePaint, RowsReachingPastTheImageEdgesAreCut) {
    const int right = image().width() - cell / 2;
    const int bottom = image().height() - line / 2;
    const std::vector<int> xs = {-cell / 2, cell, right, right - 2 * cell};
    surface().printRow(-line / 2, u"\u3042AB\u3042", xs);
    surface().printRow(bottom, u"\u3042AB\u3042", xs);
    // What lies inside is drawn: the lower halves along the top edge, the cut glyph at the right.
    EXPECT_GE(inkColumns(0, line / 2).first, 0);
    EXPECT_GE(inkColumns(bottom, image().height()).second, right);
}

TEST_F(SurfacePaint, CoordinatesFarOutsideDrawNothingAndDoNotOverflow) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    const std::vector<int> far = {kMin, kMax, kMin + 1, kMax - 1};
    for (const int y : {kMin, kMax, -100000, 100000, 0})
        surface().printRow(y, u"AB\u3042\u05D0", far);
    surface().drawBox(kMin, kMin, kMax, kMax, 0xFFFFFF);
    surface().drawBox(kMax, 0, kMax - 5, 10, 0xFFFFFF);
    for (int y = 0; y < image().height(); ++y)
        for (int x = 0; x < image().width(); ++x)
            ASSERT_FALSE(lit(image().pixel(x, y))) << x << "," << y;

    // An underline from the first cell to the last crosses the whole image, and nothing else.
    FontStyle font = surface().font();
    font.underline = true;
    surface().setFont(font);
    surface().printRow(0, u"AB\u3042\u05D0", far);
    int underlineRows = 0;
    for (int y = 0; y < image().height(); ++y) {
        int inked = 0;
        for (int x = 0; x < image().width(); ++x) inked += lit(image().pixel(x, y)) ? 1 : 0;
        EXPECT_TRUE(inked == 0 || inked == image().width()) << y;
        underlineRows += inked == image().width() ? 1 : 0;
    }
    EXPECT_GE(underlineRows, 1);
}

TEST_F(SurfacePaint, UnderlineAndStrikeOutDrawAFullLineUnderTheRow) {
    struct Case {
        bool underline;
        bool strikeOut;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.underline ? "underline" : "strike-out");
        const auto fullRows = [&] {
            std::vector<int> rows;
            for (int y = 0; y < line; ++y) {
                bool all = true;
                for (int px = 0; px < 3 * cell && all; ++px) all = lit(image().pixel(px, y));
                if (all) rows.push_back(y);
            }
            return rows;
        };
        const int xs[] = {0, cell, 2 * cell};
        FontStyle font = surface().font();
        font.underline = false;
        font.strikeOut = false;
        surface().setFont(font);
        surface().clear();
        surface().printRow(0, u"   ", xs);
        EXPECT_TRUE(fullRows().empty());

        font.underline = c.underline;
        font.strikeOut = c.strikeOut;
        surface().setFont(font);
        surface().printRow(0, u"   ", xs);
        const std::vector<int> rows = fullRows();
        ASSERT_FALSE(rows.empty());
        const int ascent = static_cast<int>(std::lround(QFontMetricsF(toQFont(font)).ascent()));
        if (c.underline) {
            EXPECT_GE(rows.front(), ascent);
        } else {
            EXPECT_LT(rows.back(), ascent);
        }
        // Nothing past the last cell.
        for (int y = 0; y < line; ++y) EXPECT_FALSE(lit(image().pixel(3 * cell, y)));
    }
}

TEST_F(SurfacePaint, CharacterMissingFromTheGridFontStillShows) {
    const char16_t hebrewAlef = u'\u05D0';
    if (QRawFont::fromFont(toQFont(surface().font())).supportsCharacter(QChar(hebrewAlef)))
        GTEST_SKIP() << "the grid font has the character; nothing falls back";
    const int xs[] = {2 * cell};
    const std::u16string text(1, hebrewAlef);
    surface().printRow(line, text, xs);
    const auto [first, last] = inkColumns(line, 2 * line);
    EXPECT_GE(first, 2 * cell);
    EXPECT_GT(last, first);
}

TEST_F(SurfacePaint, BoxEdgesPassThroughBothCornersWhicheverWayTheyAreGiven) {
    const QRect cellRect(3 * cell, 2 * line, cell, line);
    struct Corners {
        QPoint a;
        QPoint b;
    };
    const Corners cases[] = {
        {cellRect.topLeft(), cellRect.bottomRight()},
        {cellRect.bottomRight(), cellRect.topLeft()},
        {cellRect.topRight(), cellRect.bottomLeft()},
    };
    for (const Corners& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x() << "," << c.a.y());
        surface().clear();
        surface().drawBox(c.a.x(), c.a.y(), c.b.x(), c.b.y(), 0x00FF00);
        for (int y = 0; y < image().height(); ++y) {
            for (int x = 0; x < image().width(); ++x) {
                const bool onEdge =
                    cellRect.contains(x, y) && (x == cellRect.left() || x == cellRect.right() ||
                                                y == cellRect.top() || y == cellRect.bottom());
                ASSERT_EQ(lit(image().pixel(x, y)), onEdge) << x << "," << y;
                if (onEdge) {
                    ASSERT_EQ(image().pixel(x, y) & 0xFFFFFF, 0x00FF00u);
                }
            }
        }
    }
}

TEST_F(SurfacePaint, LineRunsTowardsItsEndPointWithoutSettingIt) {
    surface().drawLine(2, 5, 12, 5, 0xFFFFFF);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(lit(image().pixel(x, 5)), x >= 2 && x < 12) << x;
    EXPECT_FALSE(lit(image().pixel(5, 4)));
    EXPECT_FALSE(lit(image().pixel(5, 6)));
}

TEST_F(SurfacePaint, ImageSurvivesHideAndShowAndIsClearedOnlyOnRequest) {
    showWindow();
    QWidget* widget = platform->surfaceWidget();
    const int xs[] = {0, cell};
    surface().printRow(0, u"AB", xs);
    surface().drawBox(0, line, 5 * cell, 2 * line, 0x00FFFF);
    const QImage drawn = image().copy();
    const QImage onScreen = widget->grab().toImage().convertToFormat(drawn.format());
    EXPECT_EQ(onScreen, drawn);

    platform->mainWindowWidget()->hide();
    platform->mainWindowWidget()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(platform->mainWindowWidget()));
    widget->repaint();
    EXPECT_EQ(image(), drawn);
    EXPECT_EQ(widget->grab().toImage().convertToFormat(drawn.format()), drawn);

    // Growing keeps what fits and adds black.
    surface().setSize(30 * cell, 6 * line);
    EXPECT_EQ(image().copy(drawn.rect()), drawn);
    EXPECT_FALSE(lit(image().pixel(29 * cell, 5 * line)));
    EXPECT_EQ(widget->size(), QSize(30 * cell, 6 * line));

    surface().clear();
    for (int y = 0; y < image().height(); ++y)
        for (int x = 0; x < image().width(); ++x) ASSERT_FALSE(lit(image().pixel(x, y)));
}

}  // namespace
}  // namespace veldran::test
