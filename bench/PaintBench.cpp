// SPDX-License-Identifier: GPL-3.0-or-later

// A full repaint of a 200 x 70 grid into the surface image: clear, then one printRow per line
// (70 grid rows and the header row), rendered from black. The reference is the naive way, one
// drawText per cell, measured in the same run; "vs_drawText" is this repaint's time over the
// reference's. The second argument picks the font: the default one, or DejaVu Sans Mono, whose
// kanji all come from a fallback font.

#include <benchmark/benchmark.h>

#include <QChar>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/FontChoice.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/SurfaceWidget.h"

namespace veldran {
namespace {

constexpr int kCols = 200;
constexpr int kLines = 71;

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

private:
    QtPlatform platform_;
    int cell_ = 0;
    int line_ = 0;
    Grid latin_;
    Grid kanji_;
    QImage reference_;
    QFont font_;
    int ascent_ = 0;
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

void BM_RepaintPrintRow(benchmark::State& state) {
    PaintSetup& s = setup(state.range(1) != 0);
    const Grid& grid = s.grid(state.range(0) != 0);
    s.repaint(grid);  // the first paint of many distinct kanji rasterises them once
    for (auto _ : state) {
        s.repaint(grid);
        benchmark::ClobberMemory();
    }
    s.repaintPerCell(grid);
    const double ours = millisecondsPer([&] { s.repaint(grid); }, 10);
    const double reference = millisecondsPer([&] { s.repaintPerCell(grid); }, 5);
    state.counters["ms_per_repaint"] = ours;
    state.counters["ms_drawText_per_cell"] = reference;
    state.counters["vs_drawText"] = ours / reference;
    state.SetLabel(label(state));
}
BENCHMARK(BM_RepaintPrintRow)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_RepaintDrawTextPerCell(benchmark::State& state) {
    PaintSetup& s = setup(state.range(1) != 0);
    const Grid& grid = s.grid(state.range(0) != 0);
    s.repaintPerCell(grid);
    for (auto _ : state) {
        s.repaintPerCell(grid);
        benchmark::ClobberMemory();
    }
    state.SetLabel(label(state));
}
BENCHMARK(BM_RepaintDrawTextPerCell)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
