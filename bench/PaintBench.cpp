// SPDX-License-Identifier: GPL-3.0-or-later

// A full repaint of a 200 x 70 grid into the surface image: clear, then one printRow per line
// (70 grid rows and the header row), rendered from black by the glyph painter. Beside it, in the
// same run, Qt's own ways to put text at given cells into a QImage, each drawing the same cells
// from black with everything it can prepare ahead already prepared:
// - one drawText per cell, the naive way ("vs_drawText": the glyph painter's time over its);
// - a cache of glyph images, one QImage per character rendered once, drawn with drawImage per
//   cell ("drawImage_x_ours": its time over the glyph painter's);
// - one QGlyphRun per row (per font on the row), QRawFont glyph indexes at the cells' positions,
//   drawn with drawGlyphRun ("drawGlyphRun_x_ours").
// The ratios are the median, low and high of rounds that take the ways in turn. The references
// do less than the glyph painter: they neither centre a glyph in its cells nor cut it at their
// edges. The second argument picks the font: the default one, or DejaVu Sans Mono, whose kanji
// all come from a fallback font. Median (range) of 5 runs on a 15-core virtual machine, other
// builds running beside it:
//                         glyph painter   drawImage cache      drawGlyphRun
//     Latin               2.8 ms          2.8x (2.1-2.9)       7.3x (5.4-11.1)
//     kanji               4.8 ms          3.5x (2.7-4.0)       7.5x (6.9-9.9)
//     Latin, DejaVu       3.3 ms          2.0x (2.0-2.4)       2.1x (2.1-2.2)
//     kanji, DejaVu       2.8 ms          3.6x (3.1-4.3)       12.2x (9.8-12.6)

#include <benchmark/benchmark.h>

#include <QChar>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QTextLayout>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TimedCommand.h"
#include "platform/CodePage932.h"
#include "qt/FontChoice.h"
#include "qt/QtPlatform.h"
#include "qt/SurfaceWidget.h"

namespace veldran {
namespace {

constexpr int kCols = 200;
constexpr int kLines = 71;
constexpr int kRounds = 5;

struct Grid {
    int cell = 0;
    int line = 0;
    std::vector<std::u16string> texts;
    std::vector<std::vector<int>> xs;
};

// Latin: random printable single-byte characters, one per cell. Kanji: double-width
// characters at two-cell steps.
Grid makeGrid(bool kanji, int cell, int line) {
    Grid grid;
    grid.cell = cell;
    grid.line = line;
    std::mt19937 rng(7);
    for (int row = 0; row < kLines; ++row) {
        std::u16string text;
        std::vector<int> xs;
        const int step = kanji ? 2 : 1;
        for (int col = 0; col < kCols; col += step) {
            text.push_back(kanji ? static_cast<char16_t>(0x4E00 + rng() % 0x5000)
                                 : static_cast<char16_t>(0x21 + rng() % 0x5E));
            xs.push_back(col * cell);
        }
        grid.texts.push_back(std::move(text));
        grid.xs.push_back(std::move(xs));
    }
    return grid;
}

class PaintSetup {
public:
    explicit PaintSetup(bool fallback) {
        Surface& surface = platform_.surface();
        if (fallback) {
            FontStyle font = surface.font();
            font.family = "DejaVu Sans Mono";
            surface.setFont(font);
        }
        cell_ = static_cast<int>(surface.textWidth(u"A"));
        line_ = static_cast<int>(std::ceil(surface.textHeight(u"A")));
        surface.setSize(kCols * cell_, kLines * line_);
        latin_ = makeGrid(false, cell_, line_);
        kanji_ = makeGrid(true, cell_, line_);
        reference_ = QImage(kCols * cell_, kLines * line_, QImage::Format_RGB32);
        font_ = toQFont(surface.font());
        ascent_ = static_cast<int>(std::lround(QFontMetricsF(font_).ascent()));
        rawFonts_.push_back(QRawFont::fromFont(font_));
    }

    const Grid& grid(bool kanji) const { return kanji ? kanji_ : latin_; }

    void repaint(const Grid& grid) {
        // Reading the image for writing makes the surface forget what it holds, so that the
        // frame is rendered whole rather than from the same frame already there.
        auto* widget = static_cast<SurfaceWidget*>(platform_.surfaceWidget());
        (void)widget->image();
        Surface& surface = platform_.surface();
        surface.clear();
        for (int row = 0; row < kLines; ++row)
            surface.printRow(row * grid.line, grid.texts[row], grid.xs[row]);
        (void)std::as_const(*widget).image();
    }
    [[nodiscard]] const QImage& image() const {
        return std::as_const(*static_cast<SurfaceWidget*>(platform_.surfaceWidget())).image();
    }
    [[nodiscard]] const QImage& reference() const { return reference_; }

    void repaintPerCell(const Grid& grid) {
        reference_.fill(Qt::black);
        QPainter painter(&reference_);
        painter.setFont(font_);
        painter.setPen(QColor(0xE0, 0xE0, 0xE0));
        for (int row = 0; row < kLines; ++row) {
            const std::u16string& text = grid.texts[row];
            for (std::size_t i = 0; i < text.size(); ++i)
                painter.drawText(QPointF(grid.xs[row][i], row * grid.line + ascent_),
                                 QString(QChar(text[i])));
        }
    }

    void repaintImageCache(const Grid& grid) {
        reference_.fill(Qt::black);
        QPainter painter(&reference_);
        for (int row = 0; row < kLines; ++row) {
            const std::u16string& text = grid.texts[row];
            for (std::size_t i = 0; i < text.size(); ++i)
                painter.drawImage(QPoint(grid.xs[row][i], row * grid.line), glyphImage(text[i]));
        }
    }

    void repaintGlyphRuns(const Grid& grid) {
        reference_.fill(Qt::black);
        QPainter painter(&reference_);
        painter.setPen(QColor(0xE0, 0xE0, 0xE0));
        for (int row = 0; row < kLines; ++row) {
            const std::u16string& text = grid.texts[row];
            for (Run& run : runs_) {
                run.glyphs.clear();
                run.positions.clear();
            }
            for (std::size_t i = 0; i < text.size(); ++i) {
                const Glyph glyph = glyphOf(text[i]);
                Run& run = runs_[glyph.font];
                run.glyphs.push_back(glyph.index);
                run.positions.push_back(QPointF(grid.xs[row][i], 0));
            }
            for (std::size_t f = 0; f < runs_.size(); ++f) {
                if (runs_[f].glyphs.isEmpty()) continue;
                QGlyphRun glyphs;
                glyphs.setRawFont(rawFonts_[f]);
                glyphs.setGlyphIndexes(runs_[f].glyphs);
                glyphs.setPositions(runs_[f].positions);
                painter.drawGlyphRun(QPointF(0, row * grid.line + ascent_), glyphs);
            }
        }
    }

private:
    struct Glyph {
        std::size_t font = 0;  // into rawFonts_
        quint32 index = 0;
    };
    struct Run {
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };

    // The character drawn once, as drawText draws it, into an image of its cells.
    const QImage& glyphImage(char16_t unit) {
        QImage& image = glyphImages_[unit];
        if (image.isNull()) {
            const int cells = CodePage932::isDoubleWidth(unit) ? 2 : 1;
            image = QImage(cells * cell_, line_, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setFont(font_);
            painter.setPen(QColor(0xE0, 0xE0, 0xE0));
            painter.drawText(QPointF(0, ascent_), QString(QChar(unit)));
        }
        return image;
    }

    // The glyph Qt's text layout takes for the character, from the font or a fallback one, looked
    // up once.
    Glyph glyphOf(char16_t unit) {
        auto& known = glyphs_[unit];
        if (known.first) return known.second;
        known.first = true;
        QTextLayout layout(QString(QChar(unit)), font_);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            if (run.glyphIndexes().isEmpty()) continue;
            std::size_t f = 0;
            while (f < rawFonts_.size() && rawFonts_[f] != run.rawFont()) ++f;
            if (f == rawFonts_.size()) rawFonts_.push_back(run.rawFont());
            if (runs_.size() < rawFonts_.size()) runs_.resize(rawFonts_.size());
            known.second = {f, run.glyphIndexes().front()};
            break;
        }
        return known.second;
    }

    QtPlatform platform_;
    int cell_ = 0;
    int line_ = 0;
    Grid latin_;
    Grid kanji_;
    QImage reference_;
    QFont font_;
    int ascent_ = 0;
    std::vector<QImage> glyphImages_ = std::vector<QImage>(0x10000);  // by UTF-16 unit
    std::vector<std::pair<bool, Glyph>> glyphs_ = std::vector<std::pair<bool, Glyph>>(0x10000);
    std::vector<QRawFont> rawFonts_;               // the font, then the fallback fonts met
    std::vector<Run> runs_ = std::vector<Run>(1);  // by font, for the row being drawn
};

// Never destroyed: their widgets must not outlive the QApplication that main() owns.
PaintSetup& setup(bool fallback) {
    static PaintSetup* instances[2] = {};
    PaintSetup*& instance = instances[fallback ? 1 : 0];
    if (instance == nullptr) instance = new PaintSetup(fallback);
    return *instance;
}

std::string label(const benchmark::State& state) {
    std::string text = state.range(0) != 0 ? "kanji, 2-cell steps" : "latin";
    if (state.range(1) != 0) text += ", DejaVu Sans Mono";
    return text;
}

template <class Paint>
double millisecondsPer(Paint&& paint, int times) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < times; ++i) paint();
    const std::chrono::duration<double, std::milli> spent =
        std::chrono::steady_clock::now() - start;
    return spent.count() / times;
}

// How much ink an image holds, to tell a way that draws the cells from one that draws nothing.
double inkOf(const QImage& image) {
    double ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) ink += qGreen(line[x]);
    }
    return ink;
}

void BM_RepaintPrintRow(benchmark::State& state) {
    PaintSetup& s = setup(state.range(1) != 0);
    const Grid& grid = s.grid(state.range(0) != 0);
    s.repaint(grid);  // the first paint of many distinct kanji rasterises them once
    for (auto _ : state) {
        s.repaint(grid);
        benchmark::ClobberMemory();
    }
    // Each reference once first, so that what it renders once is in place before it is timed.
    const double ink = inkOf(s.image());
    std::vector<double> ours, perCell, imageCache, glyphRuns;
    std::vector<double> vsPerCell, imageCacheRatio, glyphRunRatio;
    using Way = void (PaintSetup::*)(const Grid&);
    for (const Way way : {&PaintSetup::repaintPerCell, &PaintSetup::repaintImageCache,
                          &PaintSetup::repaintGlyphRuns}) {
        (s.*way)(grid);
        // Same cells, same font: the ink may differ by the rendering, not by half of it.
        const double theirs = inkOf(s.reference());
        if (theirs < ink / 1.5 || theirs > ink * 1.5) {
            state.SkipWithError("a reference did not draw the grid's glyphs");
            return;
        }
    }
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(millisecondsPer([&] { s.repaint(grid); }, 10));
        perCell.push_back(millisecondsPer([&] { s.repaintPerCell(grid); }, 2));
        imageCache.push_back(millisecondsPer([&] { s.repaintImageCache(grid); }, 4));
        glyphRuns.push_back(millisecondsPer([&] { s.repaintGlyphRuns(grid); }, 3));
        vsPerCell.push_back(ours.back() / perCell.back());
        imageCacheRatio.push_back(imageCache.back() / ours.back());
        glyphRunRatio.push_back(glyphRuns.back() / ours.back());
    }
    state.counters["ms_per_repaint"] = bench::spreadOf(ours).median;
    state.counters["ms_drawText_per_cell"] = bench::spreadOf(perCell).median;
    state.counters["vs_drawText"] = bench::spreadOf(vsPerCell).median;
    state.counters["ms_drawImage_cache"] = bench::spreadOf(imageCache).median;
    state.counters["ms_drawGlyphRun"] = bench::spreadOf(glyphRuns).median;
    for (const auto& [name, ratios] :
         {std::pair{std::string("drawImage_x_ours"), &imageCacheRatio},
          std::pair{std::string("drawGlyphRun_x_ours"), &glyphRunRatio}}) {
        const bench::Spread spread = bench::spreadOf(*ratios);
        state.counters[name] = spread.median;
        state.counters[name + "_low"] = spread.low;
        state.counters[name + "_high"] = spread.high;
    }
    state.SetLabel(label(state));
}
BENCHMARK(BM_RepaintPrintRow)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

// Each of Qt's ways on its own, timed by the runner.
template <void (PaintSetup::*Way)(const Grid&)>
void BM_RepaintQt(benchmark::State& state) {
    PaintSetup& s = setup(state.range(1) != 0);
    const Grid& grid = s.grid(state.range(0) != 0);
    (s.*Way)(grid);
    for (auto _ : state) {
        (s.*Way)(grid);
        benchmark::ClobberMemory();
    }
    state.SetLabel(label(state));
}
BENCHMARK(BM_RepaintQt<&PaintSetup::repaintPerCell>)
    ->Name("BM_RepaintDrawTextPerCell")
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintQt<&PaintSetup::repaintImageCache>)
    ->Name("BM_RepaintDrawImageCache")
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintQt<&PaintSetup::repaintGlyphRuns>)
    ->Name("BM_RepaintDrawGlyphRun")
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
