// SPDX-License-Identifier: GPL-3.0-or-later

// The hex view against the grid alone, in the program's own window (offscreen), on a 32 MiB
// file of random bytes or of mixed Latin and Japanese text, at 800x600 and 1920x1080:
// - a repaint: the whole frame drawn from black into the images, and the images carried on to
//   the window as a paint event carries them ("repaint");
// - a step one row down, from the slider's change to the window painted ("scroll").
// Each figure is the time with the hex view on over the time with it off ("on_vs_off"), median,
// low and high of rounds that take the two in turn; the target is 1.3 at most. Beside the pane a
// row holds about a quarter of the bytes, four cells a byte, one of them blank: the view draws
// fewer glyphs than the grid alone. Median (range) of the medians of 5 runs on a 15-core virtual
// machine with a load average of about 40:
//                          repaint, on vs off     scroll, on vs off
//     800x600, random      0.91 (0.68-1.17)       0.89 (0.83-1.01)
//     800x600, text        0.86 (0.81-1.03)       0.95 (0.78-0.99)
//     1920x1080, random    0.69 (0.61-0.72)       0.95 (0.92-1.08)
//     1920x1080, text      0.68 (0.56-0.82)       0.98 (0.92-1.13)

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMainWindow>
#include <QSlider>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "TimedCommand.h"
#include "files/FileLoading.h"
#include "platform/ProcessInfo.h"
#include "qt/QtPlatform.h"
#include "qt/SurfaceWidget.h"
#include "settings/MenuItems.h"
#include "shell/frmMain.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 7;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

enum class Data { Random, Text };

std::string fileBytes(Data data) {
    constexpr std::size_t kSize = std::size_t{32} << 20;
    std::string b;
    b.reserve(kSize + 1);
    std::mt19937 rng(9);
    while (b.size() < kSize) {
        const unsigned r = rng();
        if (data == Data::Random) {
            b.push_back(static_cast<char>(r & 0xFF));
        } else if (r % 2 == 0) {
            b.push_back(static_cast<char>(0x20 + r / 2 % 0x5F));
        } else {
            b.push_back(static_cast<char>(0x88 + r / 4 % 0x17));  // a kanji's two bytes
            b.push_back(static_cast<char>(0x40 + r / 128 % 0x3F));
        }
    }
    return b;
}

class HexSetup {
public:
    HexSetup(Data data, int width, int height)
        : form_(platform_, ProcessInfo{kProgramTitle, "/nonexistent", "", ""}) {
        form_.Form_Load();
        platform_.show();
        const std::string file =
            (std::filesystem::temp_directory_path() / "veldran-hexbench.bin").string();
        std::ofstream(file, std::ios::binary) << fileBytes(data);
        fLoad(form_.state(), platform_, file);
        while (form_.state().Loading())
            loadChunksFor(form_.state(), platform_, std::chrono::seconds(10));
        std::filesystem::remove(file);
        platform_.mainWindowWidget()->resize(width, height);
        settle();
        // The cursor in view, as while a user works: both panes draw its box.
        form_.surfaceMouseMove(0, 0, 40, 40);
        form_.surfaceMouseDown(kButtonLeft, 0, 0, 0);
    }

    void setHexView(bool on) {
        if (form_.state().HexView != on) form_.menuClick(MenuId::Option, option_item::kHexView);
        settle();
    }

    // A frame: from black when `whole`, else one row down (back to the top near the end); the
    // images rendered and painted into the window, the slider with them.
    void step(bool whole) {
        auto* grid = static_cast<SurfaceWidget*>(platform_.surfaceWidget());
        auto* hex = static_cast<SurfaceWidget*>(platform_.hexPaneWidget());
        const bool both = form_.state().HexView;
        if (whole) {
            (void)grid->image();
            if (both) (void)hex->image();
        }
        Slider& slider = platform_.slider();
        if (whole)
            GraphChange(form_.state(), platform_);
        else
            slider.setValue(slider.value() + 1 < slider.max() ? slider.value() + 1 : 0);
        // One paint of the drawing area, as the window makes of the panes' updates.
        grid->parentWidget()->repaint();
    }

    [[nodiscard]] int cols() const { return form_.state().Cols; }
    [[nodiscard]] std::string area() const {
        return std::to_string(form_.state().AreaWidth) + "x" +
               std::to_string(form_.state().AreaHeight);
    }

private:
    static void settle() {
        const auto start = Clock::now();
        while (millisecondsSince(start) < 200) QCoreApplication::processEvents();
    }

    QtPlatform platform_;
    frmMain form_;
};

// Never destroyed: the widgets must not outlive the QApplication that main() owns.
HexSetup& setup(Data data, int width, int height) {
    static std::map<std::tuple<Data, int, int>, HexSetup*> setups;
    HexSetup*& s = setups[{data, width, height}];
    if (s == nullptr) s = new HexSetup(data, width, height);
    return *s;
}

void BM_HexView(benchmark::State& state) {
    const Data data = state.range(0) == 0 ? Data::Random : Data::Text;
    const int width = static_cast<int>(state.range(1));
    const int height = static_cast<int>(state.range(2));
    HexSetup& s = setup(data, width, height);
    const int steps = std::max(4, static_cast<int>(2e7 / (double(width) * height)));
    const auto timed = [&](bool on, bool whole) {
        s.setHexView(on);
        s.step(whole);  // the first after the switch lays out and renders masks
        const auto start = Clock::now();
        for (int i = 0; i < steps; ++i) s.step(whole);
        return millisecondsSince(start) / steps;
    };
    for (auto _ : state) benchmark::DoNotOptimize(timed(true, false));
    std::vector<double> repaintOff, repaintOn, scrollOff, scrollOn, repaintRatio, scrollRatio;
    int colsOn = 0;
    for (int round = 0; round < kRounds; ++round) {
        repaintOff.push_back(timed(false, true));
        repaintOn.push_back(timed(true, true));
        colsOn = s.cols();
        scrollOff.push_back(timed(false, false));
        scrollOn.push_back(timed(true, false));
        repaintRatio.push_back(repaintOn.back() / repaintOff.back());
        scrollRatio.push_back(scrollOn.back() / scrollOff.back());
    }
    s.setHexView(false);
    const bench::Spread repaint = bench::spreadOf(repaintRatio);
    const bench::Spread scroll = bench::spreadOf(scrollRatio);
    state.counters["ms_repaint_off"] = bench::spreadOf(repaintOff).median;
    state.counters["ms_repaint_on"] = bench::spreadOf(repaintOn).median;
    state.counters["repaint_on_vs_off"] = repaint.median;
    state.counters["repaint_on_vs_off_low"] = repaint.low;
    state.counters["repaint_on_vs_off_high"] = repaint.high;
    state.counters["ms_scroll_off"] = bench::spreadOf(scrollOff).median;
    state.counters["ms_scroll_on"] = bench::spreadOf(scrollOn).median;
    state.counters["scroll_on_vs_off"] = scroll.median;
    state.counters["scroll_on_vs_off_low"] = scroll.low;
    state.counters["scroll_on_vs_off_high"] = scroll.high;
    state.SetLabel(std::string(data == Data::Random ? "random bytes" : "Shift_JIS text") + ", " +
                   std::to_string(width) + "x" + std::to_string(height) + " (drawing area " +
                   s.area() + "), " + std::to_string(colsOn) + " bytes a row beside the hex pane");
}
BENCHMARK(BM_HexView)
    ->Args({0, 800, 600})
    ->Args({1, 800, 600})
    ->Args({0, 1920, 1080})
    ->Args({1, 1920, 1080})
    ->ArgNames({"text", "width", "height"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
