// SPDX-License-Identifier: GPL-3.0-or-later

// The fake platform the program's tests run on claims to behave as the Qt one does where the
// program relies on it: the window, the drawing surface, the slider, the status bar and the way
// events reach the program.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>

#include "qt/PlatformContract.h"

namespace veldran::test {
namespace {

using Kind = Event::Kind;

TYPED_TEST_SUITE(PlatformContract, Platforms, PlatformNames);

TYPED_TEST(PlatformContract, TheWindowComesUpAtItsStartingSizeInTheGridsFont) {
    MainWindow& window = this->p().window();
    const double twips = window.twipsPerPixelX();
    EXPECT_EQ(window.clientWidth(), std::lround(4665 / twips));
    EXPECT_EQ(window.clientHeight(), std::lround(3630 / twips));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_FALSE(window.isMaximized());
    // The loader widens the window by the window font's spaces to fit rows of the grid's cells.
    EXPECT_EQ(window.windowTextWidth(u" "), this->p().surface().textWidth(u" "));
}

TYPED_TEST(PlatformContract, ARealChangeOfTheClientSizeIsOneResizeEvent) {
    MainWindow& window = this->p().window();
    const double twips = window.twipsPerPixelX();
    window.setOuterWidthTwips(420 * twips);
    const int width = window.clientWidth();
    const int height = window.clientHeight();
    const int before = this->sink.count(Kind::Resized);
    window.setOuterWidthTwips(520 * twips);
    EXPECT_EQ(window.clientWidth(), width + 100);
    EXPECT_EQ(window.clientHeight(), height);
    EXPECT_EQ(this->sink.count(Kind::Resized), before + 1);
    window.setOuterWidthTwips(520 * twips);
    EXPECT_EQ(this->sink.count(Kind::Resized), before + 1) << "the same size again";
}

TYPED_TEST(PlatformContract, AnyOuterWidthKeepsTheWindowOnTheScreen) {
    MainWindow& window = this->p().window();
    const double twips = window.twipsPerPixelX();
    const int height = window.clientHeight();
    window.setOuterWidthTwips(1);
    const int narrowest = this->under.outerWidth();
    ASSERT_LT(narrowest, 100);
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double twips;
        bool widest;  // else the narrowest
    };
    const Case cases[] = {
        {"a million pixels", 1e6 * twips, true},
        {"past int", 1e12 * twips, true},
        {"the largest double", std::numeric_limits<double>::max(), true},
        {"infinity", kInf, true},
        {"negative", -500 * twips, false},
        {"the lowest double", std::numeric_limits<double>::lowest(), false},
        {"minus infinity", -kInf, false},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.setOuterWidthTwips(c.twips);
        EXPECT_EQ(this->under.outerWidth(), c.widest ? this->under.screenWidth() : narrowest);
        EXPECT_GE(window.clientWidth(), 0);
        EXPECT_EQ(window.clientHeight(), height);
    }
}

TYPED_TEST(PlatformContract, TheCaptionKeepsItsBytes) {
    MainWindow& window = this->p().window();
    for (const std::string& caption : {std::string("veldran"), std::string("veldran - データ.bin"),
                                       std::string("veldran - a\xFF\x82\xA0") + "b.bin"}) {
        window.setCaption(caption);
        EXPECT_EQ(window.caption(), caption);
    }
}

// A save gives the event loop no turn: what it writes before must be on screen, the busy
// pointer up, and no other event may reach the program in between.
TYPED_TEST(PlatformContract, BusyPointerAndPaintingAtOnceGiveNoEventATurn) {
    MainWindow& window = this->p().window();
    this->p().loadTimer().setEnabled(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // a tick is due from here on
    EXPECT_FALSE(this->under.busyShows());
    {
        const BusyPointer outer(window, true);
        EXPECT_TRUE(this->under.busyShows());
        {
            const BusyPointer off(window, false);
            const BusyPointer inner(window, true);
            EXPECT_TRUE(this->under.busyShows());
        }
        EXPECT_TRUE(this->under.busyShows()) << "the outer use is still on";
        this->p().statusBar().setPanelText(1, "Saving File...");
        window.paintNow();
        EXPECT_EQ(this->under.panelOnScreen(1), "Saving File...");
        this->p().beep().beep();
    }
    EXPECT_FALSE(this->under.busyShows());
    EXPECT_TRUE(this->sink.events.empty()) << "a tick or anything else came in between";
    this->p().loadTimer().setEnabled(false);
}

TYPED_TEST(PlatformContract, TheCellIsMeasuredInTheFontTheSurfaceHas) {
    Surface& surface = this->p().surface();
    surface.setSize(300, 200);
    FontStyle first = surface.font();
    first.underline = true;
    first.colour = 0x40C0FF;
    surface.setFont(first);
    EXPECT_EQ(surface.font(), first) << "every part of the style, colour included";
    const double width = surface.textWidth(u" ");
    const double height = surface.textHeight(u" ");
    EXPECT_GE(width, 1);
    EXPECT_GE(height, 1);
    EXPECT_EQ(surface.textHeight(u"\u3042"), height) << "one line height for every text";

    const FontStyle other = this->under.otherFont();
    surface.setFont(other);
    EXPECT_EQ(surface.font(), other);
    EXPECT_NE(surface.textWidth(u" "), width);
    EXPECT_NE(surface.textHeight(u" "), height);
    surface.setFont(first);
    EXPECT_EQ(surface.textWidth(u" "), width) << "the metrics are the font's, not its history's";
    EXPECT_EQ(surface.textHeight(u" "), height);
    EXPECT_EQ(surface.width(), 300) << "a font keeps the size";
    EXPECT_EQ(surface.height(), 200);
}

// The resize handler sizes the surface and places the slider: that must not call it again.
TYPED_TEST(PlatformContract, LayingOutTheSurfaceAndTheSliderRaisesNoEvent) {
    Surface& surface = this->p().surface();
    Slider& slider = this->p().slider();
    for (const auto& [w, h] : {std::pair{300, 200}, std::pair{1, 1}, std::pair{40, 500}}) {
        surface.setSize(w, h);
        EXPECT_EQ(surface.width(), w);
        EXPECT_EQ(surface.height(), h);
        slider.setLeft(w);
        slider.setHeight(h);
        slider.setLargeChange(h / 16);
    }
    EXPECT_EQ(slider.width(), std::lround(270 / this->p().window().twipsPerPixelX()));
    EXPECT_TRUE(this->sink.events.empty());
}

TYPED_TEST(PlatformContract, TheMarksOfTheLastRedrawAreWhatAReaderFinds) {
    Surface& surface = this->p().surface();
    const int cell = static_cast<int>(surface.textWidth(u" "));
    const int line = static_cast<int>(surface.textHeight(u" "));
    surface.setSize(10 * cell, 4 * line);
    const int first[] = {0, cell, 2 * cell, 4 * cell};
    const int second[] = {0, cell, 2 * cell};
    const auto redraw = [&](const TextMarks& marks) {
        surface.clear();
        surface.printRow(0, u"AB\u3042C", first);
        surface.printRow(line, u"DEF", second);
        surface.setTextMarks(marks);
    };
    struct Case {
        const char* name;
        MarksRead marks;  // given, and to be found
    };
    const auto at = [](int row, int index) { return std::optional(TextPlace{row, index}); };
    const Case cases[] = {
        {"none", {}},
        {"the caret after the double-width character", {at(0, 3), {}, {}}},
        {"a selection over the row boundary", {at(0, 1), at(0, 1), at(1, 0)}},
        {"a selection without the caret", {{}, at(1, 1), at(1, 2)}},
        {"none again", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextMarks given;
        given.hasCaret = c.marks.caret.has_value();
        given.caret = c.marks.caret.value_or(TextPlace{});
        given.hasSelection = c.marks.first.has_value();
        given.selectionFirst = c.marks.first.value_or(TextPlace{});
        given.selectionLast = c.marks.last.value_or(TextPlace{});
        redraw(given);
        EXPECT_EQ(this->under.marksRead(), c.marks);
    }
}

TYPED_TEST(PlatformContract, TabIsAKeyForTheProgramOnlyWhileTheGridTakesEveryKey) {
    Surface& surface = this->p().surface();
    EXPECT_EQ(this->under.pressTab(), TabOnTheGrid::MovesTheFocus) << "as the window starts";
    surface.setTakesEveryKey(true);
    EXPECT_EQ(this->under.pressTab(), TabOnTheGrid::IsAKey);
    const auto downs = this->sink.only(Kind::SurfaceKeyDown);
    const auto ups = this->sink.only(Kind::SurfaceKeyUp);
    ASSERT_EQ(downs.size(), 1u);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(downs[0].button, 0x09);
    EXPECT_EQ(ups[0].button, 0x09);
    surface.setTakesEveryKey(false);
    EXPECT_EQ(this->under.pressTab(), TabOnTheGrid::MovesTheFocus);
}

TYPED_TEST(PlatformContract, SliderClampsAndRaisesOneChangePerRealChange) {
    Slider& slider = this->p().slider();
    slider.setMax(10);
    slider.setValue(0);
    const int before = this->changes();
    slider.setValue(5);
    EXPECT_EQ(slider.value(), 5);
    EXPECT_EQ(this->changes(), before + 1) << "the change comes before setValue returns";
    slider.setValue(5);
    EXPECT_EQ(this->changes(), before + 1) << "no change, no event";
    slider.setValue(20);
    EXPECT_EQ(slider.value(), 10);
    EXPECT_EQ(this->changes(), before + 2);
    slider.setMax(3);  // below the value: the value follows, with its event
    EXPECT_EQ(slider.value(), 3);
    EXPECT_EQ(this->changes(), before + 3);
    slider.setValue(-4);
    EXPECT_EQ(slider.value(), 0);
    slider.setMax(-5);
    EXPECT_EQ(slider.max(), 0);
    EXPECT_EQ(this->sink.count(Kind::SliderScroll), 0) << "scroll events are the user's only";
    slider.setLargeChange(7);
    EXPECT_EQ(slider.largeChange(), 7);
}

TYPED_TEST(PlatformContract, PanelsKeepTheirTextsAndPanelOneNeverNarrowsBelowSixty) {
    StatusBar& bar = this->p().statusBar();
    const int height = bar.height();
    EXPECT_GT(height, 0);
    // A load writes panel 1 for every chunk; the last text written is the one that stands.
    for (int i = 0; i <= 1000; ++i)
        bar.setPanelText(1, "Loading File... " + std::to_string(i * 10000) + "/10000000");
    EXPECT_EQ(bar.panelText(1), "Loading File... 10000000/10000000");
    for (const char* text : {"7FFFFFFE", "", "<b>x</b> & y", "ポインタ"}) {
        bar.setPanelText(9, text);
        EXPECT_EQ(bar.panelText(9), text);
    }
    bar.setPanelVisible(2, true);
    EXPECT_TRUE(bar.isPanelVisible(2));
    bar.setPanelText(2, "CAPS");
    bar.setPanelVisible(2, false);
    EXPECT_FALSE(bar.isPanelVisible(2));
    EXPECT_EQ(bar.panelText(2), "CAPS") << "a hidden panel keeps its text";
    bar.setPanelWidth(11, 66);
    EXPECT_EQ(bar.panelWidth(11), 66);
    for (int panel = 2; panel <= 12; ++panel) bar.setPanelWidth(panel, 400);
    bar.setPanelWidth(1, 135);
    QCoreApplication::processEvents();
    EXPECT_GE(bar.panelWidth(1), 60);
    EXPECT_EQ(bar.height(), height);
}

TYPED_TEST(PlatformContract, EventsReachOnlyTheSinkAttached) {
    Slider& slider = this->p().slider();
    slider.setMax(10);
    this->sink.events.clear();
    this->p().setEventSink(nullptr);
    slider.setValue(4);
    this->p().window().setOuterWidthTwips(400 * this->p().window().twipsPerPixelX());
    EXPECT_TRUE(this->sink.events.empty());
    RecordingSink other;
    this->p().setEventSink(&other);
    slider.setValue(6);
    EXPECT_EQ(other.count(Kind::SliderChange), 1);
    this->p().setEventSink(&this->sink);
    slider.setValue(7);
    EXPECT_EQ(this->sink.count(Kind::SliderChange), 1);
    EXPECT_EQ(other.count(Kind::SliderChange), 1);
}

}  // namespace
}  // namespace veldran::test
