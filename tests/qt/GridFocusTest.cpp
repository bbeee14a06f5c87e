// SPDX-License-Identifier: GPL-3.0-or-later

// Keys and the keyboard focus on the grid and the slider, through the window as a user's keys
// arrive: presses reach the program, Tab moves the focus unless every key is taken, and the
// focused grid shows a frame that stays out of the image the program draws.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QSlider>
#include <QTest>
#include <QWindow>

#include "qt/PlatformFixture.h"
#include "qt/SurfaceWidget.h"

namespace veldran::test {
namespace {

using Kind = Event::Kind;

class GridFocus : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        platform->surface().setSize(200, 100);
        platform->slider().setLeft(200);  // beside the grid, as the program lays it out
        platform->slider().setHeight(100);
        showWindow();
        grid = platform->surfaceWidget();
        slider = platform->sliderWidget();
        sink.events.clear();
    }

    QWindow* window() { return platform->mainWindowWidget()->windowHandle(); }
    void click(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window(), key, modifiers);
    }
    const QImage& drawn() { return static_cast<SurfaceWidget*>(grid)->image(); }
    // The grid's place in the window as it shows on screen, frame included.
    QImage shown() {
        QWidget* area = grid->parentWidget();
        return area->grab(grid->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    }

    QWidget* grid = nullptr;
    QSlider* slider = nullptr;
};

TEST_F(GridFocus, KeyPressesOnTheGridReachTheProgramWithTheirShiftState) {
    ASSERT_TRUE(grid->hasFocus()) << "the grid has the keys from the start";
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int code;
        int shift;
    };
    const Case cases[] = {
        {Qt::Key_Right, Qt::NoModifier, 0x27, 0},
        {Qt::Key_Down, Qt::ShiftModifier, 0x28, kShiftMask},
        {Qt::Key_PageDown, Qt::NoModifier, 0x22, 0},
        {Qt::Key_PageUp, Qt::ShiftModifier, 0x21, kShiftMask},
        {Qt::Key_Home, Qt::ControlModifier, 0x24, kCtrlMask},
        {Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier, 0x23, kCtrlMask | kShiftMask},
        {Qt::Key_Return, Qt::NoModifier, 0x0D, 0},
        {Qt::Key_Menu, Qt::NoModifier, 0x5D, 0},
        {Qt::Key_F10, Qt::ShiftModifier, 0x79, kShiftMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sink.events.clear();
        QTest::keyPress(window(), c.key, c.modifiers);
        const auto downs = sink.only(Kind::SurfaceKeyDown);
        ASSERT_FALSE(downs.empty());
        // QTest presses the modifiers first; the key itself comes last.
        EXPECT_EQ(downs.back().button, c.code);
        EXPECT_EQ(downs.back().shift, c.shift);
        QTest::keyRelease(window(), c.key, c.modifiers);
        EXPECT_TRUE(grid->hasFocus());
    }
    EXPECT_EQ(sink.count(Kind::SliderChange), 0) << "the slider saw none of them";
}

TEST_F(GridFocus, AHeldKeyKeepsComingAsPressesAndIsLetGoOnce) {
    for (int i = 0; i < 4; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier, QString(), i > 0);
        QApplication::sendEvent(grid, &press);
    }
    for (bool repeat : {true, false}) {
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(grid, &release);
    }
    ASSERT_EQ(sink.count(Kind::SurfaceKeyDown), 4);
    for (const Event& e : sink.only(Kind::SurfaceKeyDown)) EXPECT_EQ(e.button, 0x28);
    EXPECT_EQ(sink.count(Kind::SurfaceKeyUp), 1);
}

TEST_F(GridFocus, TabAndShiftTabMoveTheFocusBetweenGridAndSlider) {
    click(Qt::Key_Tab);
    EXPECT_TRUE(slider->hasFocus());
    click(Qt::Key_Tab);
    EXPECT_TRUE(grid->hasFocus());
    click(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(slider->hasFocus());
    click(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(grid->hasFocus());
    for (const Event& e : sink.only(Kind::SurfaceKeyDown)) EXPECT_NE(e.button, 0x09);
    // A click takes the focus as well.
    QTest::mouseClick(slider, Qt::LeftButton);
    EXPECT_TRUE(slider->hasFocus());
    QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(GridFocus, WhileEveryKeyIsTakenTabIsAKeyOnTheGridAndTheFocusStays) {
    platform->surface().setTakesEveryKey(true);
    click(Qt::Key_Tab);
    click(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(grid->hasFocus());
    const auto downs = sink.only(Kind::SurfaceKeyDown);
    const auto ups = sink.only(Kind::SurfaceKeyUp);
    ASSERT_EQ(downs.size(), 3u);  // Tab, Shift, Shift+Tab
    EXPECT_EQ(downs[0].button, 0x09);
    EXPECT_EQ(downs[0].shift, 0);
    EXPECT_EQ(downs[2].button, 0x09);
    EXPECT_EQ(downs[2].shift, kShiftMask);
    ASSERT_EQ(ups.size(), 3u);  // Tab, Shift+Tab, Shift
    EXPECT_EQ(ups[0].button, 0x09);
    EXPECT_EQ(ups[1].button, 0x09);
    EXPECT_EQ(ups[1].shift, kShiftMask);

    // From the slider Tab still comes back to the grid, and taking every key ends.
    QTest::mouseClick(slider, Qt::LeftButton);
    click(Qt::Key_Tab);
    EXPECT_TRUE(grid->hasFocus());
    platform->surface().setTakesEveryKey(false);
    click(Qt::Key_Tab);
    EXPECT_TRUE(slider->hasFocus());
}

TEST_F(GridFocus, TheFocusedGridShowsAFrameOnScreenButNotInTheImageDrawn) {
    // A box along the image's edge, so that a frame over it cannot pass for the image.
    platform->surface().drawBox(0, 0, 199, 99, 0x00FF00);
    const QImage before = drawn().copy();
    const QRgb box = before.pixel(0, 0);
    const QRgb highlight = grid->palette().color(QPalette::Highlight).rgb();
    ASSERT_NE(box, highlight);
    const QPoint edge[] = {{0, 0}, {199, 40}, {120, 99}, {0, 60}};

    QImage onScreen = shown();
    for (QPoint p : edge) EXPECT_EQ(onScreen.pixel(p), highlight) << p.x() << "," << p.y();
    EXPECT_EQ(onScreen.copy(1, 1, 198, 98), before.copy(1, 1, 198, 98)) << "no cell is covered";
    EXPECT_EQ(grid->grab().toImage().convertToFormat(before.format()), before);

    click(Qt::Key_Tab);
    ASSERT_TRUE(slider->hasFocus());
    onScreen = shown();
    EXPECT_EQ(onScreen, before) << "without the focus the grid shows the image alone";
    EXPECT_EQ(drawn(), before);

    click(Qt::Key_Tab);
    EXPECT_EQ(shown().pixel(0, 0), highlight);
    EXPECT_EQ(drawn(), before);
}

// The style marks the slider focused by the keyboard; what it draws is its own affair.
TEST_F(GridFocus, TheSliderFocusedByTabLooksFocused) {
    platform->slider().setMax(50);
    const QImage unfocused = slider->grab().toImage();
    click(Qt::Key_Tab);
    ASSERT_TRUE(slider->hasFocus());
    EXPECT_NE(slider->grab().toImage(), unfocused);
}

}  // namespace
}  // namespace veldran::test
