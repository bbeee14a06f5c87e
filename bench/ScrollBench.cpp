// SPDX-License-Identifier: GPL-3.0-or-later

// Scrolling the real program through its Qt window (offscreen), with a 32 MiB file of mixed
// Latin and Japanese text:
// - one row down, from the slider's change to the rendered image, at three window sizes,
//   against a full redraw of the same frame in the same run ("vs_full_redraw"), and the same
//   carried on to the window as a paint event carries it ("frame_vs_full"); median, low and
//   high of rounds that take the ways in turn. The offscreen screen is smaller than the larger
//   windows, which take the size asked all the same: the label gives the grid's size.
//   Moving the rows already drawn is what keeps a step at 4K within a 60 Hz frame; median
//   (range) of 7 runs on a 15-core virtual machine, other builds running beside it:
//                  rendered, vs full                   painted, vs full
//     1920x1080    0.6 vs 2.6 ms, 0.26x (0.21-0.29)    4.4 vs 7.0 ms, 0.66x (0.49-0.75)
//     3840x2160    4.0 vs 10.7 ms, 0.36x (0.33-0.50)   15.0 vs 22.6 ms, 0.65x (0.56-0.73)
//   Most of a rendered step at 4K is the move of its 32 MB of pixels; the paint copies them
//   once more, to the window.
// - bursts: 100 Page Down presses or 100 wheel notches posted to the slider back to back, until
//   the last has been handled and the image painted; the reference is the same presses each
//   handled and painted before the next is posted ("vs_frame_per_event").

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSlider>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "TimedCommand.h"
#include "files/FileLoading.h"
#include "platform/ProcessInfo.h"
#include "qt/QtPlatform.h"
#include "qt/QtSurface.h"
#include "qt/SurfaceWidget.h"
#include "shell/frmMain.h"

namespace veldran {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBurst = 100;
constexpr int kRounds = 7;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Half Latin, half kana and kanji pairs, as a Japanese text file with markup would be.
const std::string& fileBytes() {
    static const std::string bytes = [] {
        constexpr std::size_t kSize = std::size_t{32} << 20;
        std::string b;
        b.reserve(kSize + 1);
        std::mt19937 rng(5);
        while (b.size() < kSize) {
            const unsigned r = rng();
            if (r % 2 == 0) {
                b.push_back(static_cast<char>(0x20 + r / 2 % 0x5F));
            } else if (r % 4 == 1) {
                b.push_back('\x82');
                b.push_back(static_cast<char>(0x9F + r / 4 % 0x53));
            } else {
                b.push_back(static_cast<char>(0x88 + r / 4 % 0x17));
                b.push_back(static_cast<char>(0x40 + r / 128 % 0x3F));
            }
        }
        return b;
    }();
    return bytes;
}

// Counts what reaches the slider and the grid: events handled, paints done.
class EventCounter : public QObject {
public:
    int handled = 0;
    int paintsSinceChange = 0;
    QObject* slider = nullptr;
    QObject* grid = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == slider && (type == QEvent::KeyPress || type == QEvent::Wheel)) ++handled;
        if (watched == grid && type == QEvent::Paint) ++paintsSinceChange;
        return false;
    }
};

class ScrollSetup {
public:
    ScrollSetup(int width, int height)
        : form_(platform_, ProcessInfo{kProgramTitle, "/nonexistent", "", ""}) {
        form_.Form_Load();
        platform_.show();
        const std::string file =
            (std::filesystem::temp_directory_path() / "veldran-scrollbench.txt").string();
        std::ofstream(file, std::ios::binary) << fileBytes();
        fLoad(form_.state(), platform_, file);
        while (form_.state().Loading())
            loadChunksFor(form_.state(), platform_, std::chrono::seconds(10));
        std::filesystem::remove(file);
        // After the load, which sets the width from the file's settings.
        platform_.mainWindowWidget()->resize(width, height);
        grid_ = static_cast<SurfaceWidget*>(platform_.surfaceWidget());
        counter_.slider = platform_.sliderWidget();
        counter_.grid = grid_;
        platform_.sliderWidget()->installEventFilter(&counter_);
        grid_->installEventFilter(&counter_);
        QObject::connect(platform_.sliderWidget(), &QSlider::valueChanged,
                         [this] { counter_.paintsSinceChange = 0; });
        settle();
    }

    [[nodiscard]] QSize gridSize() const { return grid_->canvasSize(); }
    [[nodiscard]] const QtSurface::RenderStats& lastRender() {
        return static_cast<QtSurface&>(platform_.surface()).lastRender();
    }

    // One row down (back to the top near the end); `fromBlack` makes the image forget what it
    // holds first, so that the frame is drawn whole. `painted` carries the frame on to the
    // window, as a paint event would; else it ends once the image is rendered. False when the
    // frame was not drawn the way asked.
    [[nodiscard]] bool stepOneRow(bool fromBlack, bool painted) {
        if (fromBlack) (void)grid_->image();
        Slider& slider = platform_.slider();
        slider.setValue(slider.value() + 1 < slider.max() ? slider.value() + 1 : 0);
        if (painted)
            grid_->repaint();
        else
            (void)std::as_const(*grid_).image();
        return lastRender().incremental != fromBlack &&
               (!painted || counter_.paintsSinceChange > 0);
    }

    // Posts `count` events made by `make` to the slider, each handled and painted before the
    // next when `oneFrameEach`, else all at once; milliseconds until the last is on screen.
    double burst(const std::function<QEvent*()>& make, int count, bool oneFrameEach) {
        platform_.slider().setValue(0);
        settle();
        QSlider* slider = platform_.sliderWidget();
        const auto start = Clock::now();
        counter_.handled = 0;
        if (oneFrameEach) {
            for (int i = 0; i < count; ++i) {
                QCoreApplication::postEvent(slider, make());
                runUntilShown(i + 1);
            }
        } else {
            for (int i = 0; i < count; ++i) QCoreApplication::postEvent(slider, make());
            runUntilShown(count);
        }
        return millisecondsSince(start);
    }

private:
    void runUntilShown(int handled) {
        while (counter_.handled < handled || counter_.paintsSinceChange == 0)
            QCoreApplication::processEvents();
    }
    static void settle() {
        const auto start = Clock::now();
        while (millisecondsSince(start) < 200) QCoreApplication::processEvents();
    }

    QtPlatform platform_;
    frmMain form_;
    SurfaceWidget* grid_ = nullptr;
    EventCounter counter_;
};

// Never destroyed: the widgets must not outlive the QApplication that main() owns.
ScrollSetup& setup(int width, int height) {
    static std::map<std::pair<int, int>, ScrollSetup*> setups;
    ScrollSetup*& s = setups[{width, height}];
    if (s == nullptr) s = new ScrollSetup(width, height);
    return *s;
}

template <class Step>
double millisecondsPer(Step&& step, int times) {
    const auto start = Clock::now();
    for (int i = 0; i < times; ++i) step();
    return millisecondsSince(start) / times;
}

void BM_ScrollOneRow(benchmark::State& state) {
    ScrollSetup& s = setup(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    bool asked = s.stepOneRow(false, false);
    for (auto _ : state) asked = s.stepOneRow(false, false) && asked;
    const int kept = s.lastRender().rowsKept;
    const int drawn = s.lastRender().rowsDrawn;
    // The ways take turns, round after round, so that the load of the machine falls on each.
    struct Way {
        bool fromBlack;
        bool painted;
        std::vector<double> ms;
    };
    Way rendered{false, false, {}}, renderedWhole{true, false, {}};
    Way painted{false, true, {}}, paintedWhole{true, true, {}};
    std::vector<double> renderRatio, frameRatio;
    const auto pixels = static_cast<double>(state.range(0) * state.range(1));
    const int steps = std::max(4, static_cast<int>(2e7 / pixels));
    for (int round = 0; round < kRounds; ++round) {
        for (Way* way : {&rendered, &renderedWhole, &painted, &paintedWhole})
            way->ms.push_back(millisecondsPer(
                [&] { asked = s.stepOneRow(way->fromBlack, way->painted) && asked; }, steps));
        renderRatio.push_back(rendered.ms.back() / renderedWhole.ms.back());
        frameRatio.push_back(painted.ms.back() / paintedWhole.ms.back());
    }
    if (!asked) {
        state.SkipWithError("a step was not rendered or painted the way asked");
        return;
    }
    const bench::Spread ratio = bench::spreadOf(renderRatio);
    const bench::Spread frame = bench::spreadOf(frameRatio);
    state.counters["ms_per_step"] = bench::spreadOf(rendered.ms).median;
    state.counters["ms_full_redraw"] = bench::spreadOf(renderedWhole.ms).median;
    state.counters["vs_full_redraw"] = ratio.median;
    state.counters["vs_full_redraw_low"] = ratio.low;
    state.counters["vs_full_redraw_high"] = ratio.high;
    state.counters["ms_frame"] = bench::spreadOf(painted.ms).median;
    state.counters["ms_full_frame"] = bench::spreadOf(paintedWhole.ms).median;
    state.counters["frame_vs_full"] = frame.median;
    state.counters["frame_vs_full_low"] = frame.low;
    state.counters["frame_vs_full_high"] = frame.high;
    state.counters["rows_moved"] = kept;
    state.counters["rows_drawn"] = drawn;
    state.SetLabel("grid " + std::to_string(s.gridSize().width()) + "x" +
                   std::to_string(s.gridSize().height()));
}
BENCHMARK(BM_ScrollOneRow)
    ->Args({800, 600})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->ArgNames({"width", "height"})
    ->Unit(benchmark::kMicrosecond);

QEvent* pageDown() {
    return new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
}

QEvent* wheelNotch() {
    return new QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
}

void BM_ScrollBurst(benchmark::State& state) {
    ScrollSetup& s = setup(800, 600);
    const bool wheel = state.range(0) != 0;
    const auto make = wheel ? wheelNotch : pageDown;
    for (auto _ : state) state.SetIterationTime(s.burst(make, kBurst, false) / 1000);
    double together = 0;
    double apart = 0;
    for (int i = 0; i < 3; ++i) {
        together += s.burst(make, kBurst, false) / 3;
        apart += s.burst(make, kBurst, true) / 3;
    }
    state.counters["ms_burst"] = together;
    state.counters["ms_frame_per_event"] = apart;
    state.counters["vs_frame_per_event"] = together / apart;
    state.SetLabel(wheel ? "100 wheel notches, 800x600" : "100 Page Down, 800x600");
}
BENCHMARK(BM_ScrollBurst)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace veldran
