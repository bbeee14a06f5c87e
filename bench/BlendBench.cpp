// SPDX-License-Identifier: GPL-3.0-or-later

// The blend of glyph coverage into the image, a full repaint's worth: every scanline of every
// glyph of a 200 x 71 grid in the default font (random printable Latin, one glyph a cell; or
// kanji at two-cell steps), each cut to its ink as the glyph painter keeps its masks and blended
// row by row across the grid as it does, through the scalar, the SSE2 and the AVX2 paths. The
// rounds take the paths in turn; each vector path's figure is its time over the scalar path's in
// the same round (median, low, high), in processor time. A path the processor lacks is left out.
// Medians of 9 rounds, 3 runs, on a 15-core virtual machine with other builds running beside it:
//              scalar     SSE2                   AVX2
//     Latin    4.8 ms     0.31x (0.30-0.31)      0.22x (0.21-0.23)
//     kanji    8.6 ms     0.48x (0.48-0.49)      0.35x (0.35-0.36)
// AVX2 takes 0.7x SSE2's time, SSE2 a third to a half of the scalar path's: each pays its keep.

#include <time.h>

#include <benchmark/benchmark.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "TimedCommand.h"
#include "platform/BlendKernels.h"
#include "qt/FontChoice.h"

namespace veldran {
namespace {

constexpr int kCols = 200;
constexpr int kLines = 71;
constexpr int kRounds = 9;

// A glyph's coverage cut to its ink, rows of `stride` bytes zero-padded to a multiple of 8.
struct Mask {
    int left = 0, top = 0, width = 0, height = 0, stride = 0;
    std::vector<std::uint8_t> coverage;
};

Mask maskOf(char16_t c, const QFont& font, int cellWidth, int lineHeight) {
    QImage image(cellWidth * 2, lineHeight, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), QString(QChar(c)));
    }
    int left = image.width(), right = 0, top = image.height(), bottom = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.constScanLine(y)[x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
        }
    }
    Mask mask;
    if (right <= left) return mask;
    mask = {left, top, right - left, bottom - top, (right - left + 7) / 8 * 8, {}};
    const auto stride = static_cast<std::size_t>(mask.stride);
    mask.coverage.assign(stride * static_cast<std::size_t>(mask.height), 0);
    for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
            mask.coverage[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
                image.constScanLine(top + y)[left + x];
    return mask;
}

struct Placement {
    const Mask* mask;
    int x, top;
};

struct BlendSetup {
    int cellWidth = 0, lineHeight = 0;
    std::map<char16_t, Mask> masks;
    std::vector<std::vector<Placement>> rows;  // per grid row
    std::vector<std::uint32_t> image;
    int imageWidth = 0;

    explicit BlendSetup(bool kanji) {
        const QFont font = toQFont(defaultFontStyle());
        const QFontMetricsF metrics(font);
        cellWidth = static_cast<int>(std::lround(metrics.horizontalAdvance(QChar(u' '))));
        lineHeight = static_cast<int>(std::lround(metrics.height()));
        imageWidth = kCols * cellWidth + 16;
        image.assign(static_cast<std::size_t>(imageWidth) * (kLines + 1) *
                         static_cast<std::size_t>(lineHeight),
                     0xFF000000u);
        std::mt19937 rng(7);
        const int step = kanji ? 2 : 1;
        for (int row = 0; row < kLines; ++row) {
            rows.emplace_back();
            for (int col = 0; col < kCols; col += step) {
                const auto c = kanji ? static_cast<char16_t>(0x4E00 + rng() % 0x5000)
                                     : static_cast<char16_t>(0x21 + rng() % 0x5E);
                auto found = masks.find(c);
                if (found == masks.end())
                    found = masks.emplace(c, maskOf(c, font, cellWidth, lineHeight)).first;
                if (found->second.width == 0) continue;
                rows.back().push_back({&found->second, col * cellWidth + found->second.left,
                                       row * lineHeight + found->second.top});
            }
        }
    }

    // Every span of the grid, scanline by scanline across each row, as the painter walks them.
    void blendAll(BlendPath path) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const int bandTop = static_cast<int>(row) * lineHeight;
            for (int y = bandTop; y < bandTop + lineHeight; ++y) {
                std::uint32_t* line = image.data() + static_cast<std::size_t>(y) * imageWidth;
                for (const Placement& p : rows[row]) {
                    const int r = y - p.top;
                    if (r < 0 || r >= p.mask->height) continue;
                    blendSpanWith(
                        path, line + p.x,
                        p.mask->coverage.data() +
                            static_cast<std::size_t>(r) * static_cast<std::size_t>(p.mask->stride),
                        p.mask->width, true, 0xFFFFFF);
                }
            }
        }
    }

    // The thread's processor time, not the wall clock's: the paths differ by a few
    // milliseconds, which a busy machine's scheduling would drown.
    double millisecondsFor(BlendPath path, int times) {
        std::fill(image.begin(), image.end(), 0xFF000000u);
        const double start = threadMilliseconds();
        for (int i = 0; i < times; ++i) blendAll(path);
        benchmark::ClobberMemory();
        return (threadMilliseconds() - start) / times;
    }

    static double threadMilliseconds() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }
};

void BM_BlendPaths(benchmark::State& state) {
    BlendSetup s(state.range(0) != 0);
    // The paths must agree to the pixel, or a ratio compares different work.
    s.millisecondsFor(BlendPath::Scalar, 1);
    const std::vector<std::uint32_t> scalarImage = s.image;
    std::vector<BlendPath> vectors;
    for (const BlendPath path : {BlendPath::Sse2, BlendPath::Avx2}) {
        if (!canBlend(path)) continue;
        s.millisecondsFor(path, 1);
        if (s.image != scalarImage) {
            state.SkipWithError("a vector path blends other pixels than the scalar one");
            return;
        }
        vectors.push_back(path);
    }
    for (auto _ : state) s.blendAll(BlendPath::Scalar);
    std::vector<double> scalar;
    std::map<BlendPath, std::vector<double>> times, ratios;
    for (int round = 0; round < kRounds; ++round) {
        scalar.push_back(s.millisecondsFor(BlendPath::Scalar, 5));
        for (const BlendPath path : vectors) {
            times[path].push_back(s.millisecondsFor(path, 5));
            ratios[path].push_back(times[path].back() / scalar.back());
        }
    }
    state.counters["ms_scalar"] = bench::spreadOf(scalar).median;
    for (const BlendPath path : vectors) {
        const std::string name = path == BlendPath::Sse2 ? "sse2" : "avx2";
        const bench::Spread spread = bench::spreadOf(ratios[path]);
        state.counters["ms_" + name] = bench::spreadOf(times[path]).median;
        state.counters[name + "_x_scalar"] = spread.median;
        state.counters[name + "_x_scalar_low"] = spread.low;
        state.counters[name + "_x_scalar_high"] = spread.high;
    }
    state.SetLabel(state.range(0) != 0 ? "kanji" : "Latin");
}
BENCHMARK(BM_BlendPaths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
