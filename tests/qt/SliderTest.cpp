// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <climits>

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

// More rows than the widget has positions, as a file of 16 GiB at one byte a row gives: a value
// the program sets stays exactly that row, every step moves by exactly its rows, and the thumb's
// two ends are the first and the last row.
TEST_F(SliderControl, MoreRowsThanPositionsStepByRowsAndTheThumbReachesBothEnds) {
    slider().setHeight(200);
    slider().setLargeChange(20);
    showWindow();
    widget()->setFocus();
    const auto wheelDown = [this] {
        const QPointF at(9, 100);
        QWheelEvent event(at, widget()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget(), &event);
    };
    // One notch's rows where rows and positions are one to one.
    slider().setMax(1000);
    wheelDown();
    const std::int64_t notch = slider().value();
    ASSERT_GT(notch, 0);

    constexpr std::int64_t kMax = (std::int64_t{1} << 34) + 3;
    slider().setMax(kMax);
    EXPECT_EQ(slider().max(), kMax);
    EXPECT_EQ(widget()->maximum(), INT_MAX);
    EXPECT_EQ(slider().value(), notch);

    sink.events.clear();
    slider().setValue(kMax - 7);
    EXPECT_EQ(slider().value(), kMax - 7);
    EXPECT_EQ(sink.count(Kind::SliderChange), 1);
    struct Key {
        Qt::Key key;
        std::int64_t expected;
    };
    for (const Key& k : {Key{Qt::Key_Down, kMax - 6}, Key{Qt::Key_PageUp, kMax - 26},
                         Key{Qt::Key_PageDown, kMax - 6}, Key{Qt::Key_PageDown, kMax},
                         Key{Qt::Key_Home, 0}, Key{Qt::Key_Down, 1}, Key{Qt::Key_PageDown, 21},
                         Key{Qt::Key_Up, 20}, Key{Qt::Key_End, kMax}}) {
        SCOPED_TRACE(static_cast<int>(k.key));
        sink.events.clear();
        QTest::keyClick(widget(), k.key);
        EXPECT_EQ(slider().value(), k.expected);
        EXPECT_EQ(sink.count(Kind::SliderChange), 1) << "one change a step, however small";
    }
    slider().setValue(5);
    wheelDown();
    EXPECT_EQ(slider().value(), 5 + notch);

    // The thumb from the top to past the bottom, then back past the top.
    const auto handleCentre = [this] {
        QStyleOptionSlider option;
        option.initFrom(widget());
        option.orientation = Qt::Vertical;
        option.minimum = widget()->minimum();
        option.maximum = widget()->maximum();
        option.sliderPosition = widget()->sliderPosition();
        option.sliderValue = widget()->value();
        option.upsideDown = !widget()->invertedAppearance();  // as QSlider's own option says
        return widget()
            ->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, widget())
            .center();
    };
    for (const auto& [from, to, expected] :
         {std::tuple{std::int64_t{0}, 260, kMax}, std::tuple{kMax, -60, std::int64_t{0}}}) {
        slider().setValue(from);
        const QPoint handle = handleCentre();
        sink.events.clear();
        QTest::mousePress(widget(), Qt::LeftButton, Qt::NoModifier, handle);
        QTest::mouseMove(widget(), QPoint(handle.x(), (handle.y() + to) / 2));
        QTest::mouseMove(widget(), QPoint(handle.x(), to));
        QTest::mouseRelease(widget(), Qt::LeftButton, Qt::NoModifier, QPoint(handle.x(), to));
        EXPECT_EQ(slider().value(), expected);
        EXPECT_GE(sink.count(Kind::SliderScroll), 1);
    }

    // Back to fewer rows: the value is held within them, with its change.
    slider().setValue(900);
    sink.events.clear();
    slider().setMax(600);
    EXPECT_EQ(slider().value(), 600);
    EXPECT_EQ(widget()->maximum(), 600);
    EXPECT_EQ(widget()->value(), 600);
    EXPECT_EQ(sink.count(Kind::SliderChange), 1);
}

}  // namespace
}  // namespace veldran::test
