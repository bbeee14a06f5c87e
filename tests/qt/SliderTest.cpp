// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QSlider>

#include "qt/PlatformFixture.h"

namespace veldran::test {
namespace {

using Kind = Event::Kind;

class SliderControl : public PlatformFixture {
protected:
    Slider& slider() { return platform->slider(); }
    QSlider* widget() { return platform->sliderWidget(); }
};

TEST_F(SliderControl, ChangesArriveBeforeTheCallReturnsAndValuesAreClamped) {
    struct Step {
        const char* what;
        int max;    // -1: leave the maximum
        int value;  // -1: leave the value
        int expectedValue;
        int expectedChanges;
    };
    const Step steps[] = {
        {"raise the maximum", 100, -1, 0, 0},       {"set a value", -1, 40, 40, 1},
        {"same value again", -1, 40, 40, 0},        {"past the maximum", -1, 500, 100, 1},
        {"maximum below the value", 50, -1, 50, 1}, {"below zero", -1, -5, 0, 1},
        {"negative maximum", -3, -1, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        sink.events.clear();
        if (s.max != -1) slider().setMax(s.max);
        if (s.value != -1) slider().setValue(s.value);
        EXPECT_EQ(slider().value(), s.expectedValue);
        EXPECT_EQ(sink.count(Kind::SliderChange), s.expectedChanges);
        EXPECT_EQ(sink.count(Kind::SliderScroll), 0);
    }
    EXPECT_EQ(slider().max(), 0);
}

TEST_F(SliderControl, PlacedByTheProgramAndGrowingDownwards) {
    EXPECT_EQ(slider().width(), 18) << "270 twips at 96 DPI";
    slider().setLeft(120);
    slider().setHeight(150);
    EXPECT_EQ(widget()->geometry(), QRect(120, 0, 18, 150));
    slider().setLargeChange(10);
    EXPECT_EQ(slider().largeChange(), 10);
    EXPECT_EQ(widget()->pageStep(), 10);
    EXPECT_EQ(widget()->minimum(), 0);
    slider().setMax(100);
    showWindow();

    widget()->setFocus();
    QTest::keyClick(widget(), Qt::Key_Down);
    EXPECT_EQ(slider().value(), 1) << "Down moves towards the end";
    QTest::keyClick(widget(), Qt::Key_PageDown);
    EXPECT_EQ(slider().value(), 11);
    QTest::keyClick(widget(), Qt::Key_Up);
    EXPECT_EQ(slider().value(), 10);

    // A click near the bottom pages towards the end: the end is at the bottom.
    slider().setValue(0);
    sink.events.clear();
    QTest::mouseClick(widget(), Qt::LeftButton, Qt::NoModifier, QPoint(9, 145));
    EXPECT_GT(slider().value(), 0);
    EXPECT_GE(sink.count(Kind::SliderChange), 1);
}

TEST_F(SliderControl, DraggingTheHandleReportsScrolls) {
    slider().setHeight(200);
    slider().setMax(100);
    showWindow();
    sink.events.clear();
    const QPoint handle(9, 5);
    QTest::mousePress(widget(), Qt::LeftButton, Qt::NoModifier, handle);
    QTest::mouseMove(widget(), QPoint(9, 120));
    QTest::mouseRelease(widget(), Qt::LeftButton, Qt::NoModifier, QPoint(9, 120));
    EXPECT_GE(sink.count(Kind::SliderScroll), 1);
    EXPECT_GE(sink.count(Kind::SliderChange), 1);
    EXPECT_GT(slider().value(), 40);
}

}  // namespace
}  // namespace veldran::test
