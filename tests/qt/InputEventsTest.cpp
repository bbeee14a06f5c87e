// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSlider>
#include <QUrl>
#include <QWidget>

#include "qt/PlatformFixture.h"

namespace veldran::test {
namespace {

using Kind = Event::Kind;

class InputEvents : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        platform->surface().setSize(200, 100);
        showWindow();
        surface = platform->surfaceWidget();
        sink.events.clear();
    }

    QWidget* surface = nullptr;
};

TEST_F(InputEvents, MouseMovesCarryHeldButtonsAndModifiersAsBitSums) {
    struct Case {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        QPointF at;
        int button;
        int shift;
    };
    const Case cases[] = {
        {Qt::NoButton, Qt::NoModifier, {10, 20}, 0, 0},
        {Qt::LeftButton, Qt::ShiftModifier, {10.5, 3}, 1, 1},
        {Qt::RightButton, Qt::ControlModifier, {0, 0}, 2, 2},
        {Qt::MiddleButton, Qt::AltModifier, {1, 1}, 4, 4},
        {Qt::LeftButton | Qt::RightButton | Qt::MiddleButton,
         Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier,
         {5, 5},
         7,
         7},
        // With a button held Qt keeps reporting beyond the edges.
        {Qt::LeftButton, Qt::NoModifier, {-12, 250}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button * 10 + c.shift);
        sink.events.clear();
        QMouseEvent move(QEvent::MouseMove, c.at, surface->mapToGlobal(c.at), Qt::NoButton,
                         c.buttons, c.modifiers);
        QApplication::sendEvent(surface, &move);
        ASSERT_EQ(sink.events.size(), 1u);
        const Event& e = sink.events[0];
        EXPECT_EQ(e.kind, Kind::MouseMove);
        EXPECT_EQ(e.button, c.button);
        EXPECT_EQ(e.shift, c.shift);
        EXPECT_FLOAT_EQ(e.x, static_cast<float>(c.at.x()));
        EXPECT_FLOAT_EQ(e.y, static_cast<float>(c.at.y()));
    }
}

TEST_F(InputEvents, PressesGiveOneButtonEachAndDragsCarryTheHeldButton) {
    QTest::mousePress(surface, Qt::RightButton, Qt::ShiftModifier, QPoint(30, 40));
    // QTest moves with a button held are real move events; without one it only sets the cursor.
    QTest::mouseMove(surface, QPoint(-3, 250));
    QTest::mouseRelease(surface, Qt::RightButton, Qt::ShiftModifier, QPoint(-3, 250));
    QTest::mousePress(surface, Qt::MiddleButton, Qt::ControlModifier, QPoint(31, 41));
    QTest::mouseRelease(surface, Qt::MiddleButton, Qt::ControlModifier, QPoint(31, 41));

    ASSERT_EQ(sink.kinds(), (std::vector<Kind>{Kind::MouseDown, Kind::MouseMove, Kind::MouseDown}));
    const Event& right = sink.events[0];
    EXPECT_EQ(right.button, kButtonRight);
    EXPECT_EQ(right.shift, kShiftMask);
    EXPECT_FLOAT_EQ(right.x, 30);
    EXPECT_FLOAT_EQ(right.y, 40);
    const Event& drag = sink.events[1];
    EXPECT_EQ(drag.button, kButtonRight);
    EXPECT_FLOAT_EQ(drag.x, -3);
    EXPECT_FLOAT_EQ(drag.y, 250);
    const Event& middle = sink.events[2];
    EXPECT_EQ(middle.button, kButtonMiddle);
    EXPECT_EQ(middle.shift, kCtrlMask);
    EXPECT_TRUE(surface->hasFocus()) << "a click gives the surface the keys";
}

TEST_F(InputEvents, DoubleClickIsOneMouseDownAndOneDoubleClick) {
    // Through the window, so that Qt itself turns the second press into the double click.
    QWindow* window = platform->mainWindowWidget()->windowHandle();
    const QPoint at = surface->mapTo(platform->mainWindowWidget(), QPoint(20, 20));
    QTest::mouseDClick(window, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(sink.count(Kind::MouseDown), 1);
    EXPECT_EQ(sink.count(Kind::DoubleClick), 1);
    const auto downs = sink.only(Kind::MouseDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_FLOAT_EQ(downs[0].x, 20);
    EXPECT_FLOAT_EQ(downs[0].y, 20);

    // A double-click event on its own is nothing else.
    sink.events.clear();
    QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_EQ(sink.kinds(), std::vector<Kind>{Kind::DoubleClick});
}

TEST_F(InputEvents, KeyReleasesGiveTheKeyAndShiftButNotAutoRepeats) {
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    sink.events.clear();
    QTest::keyRelease(surface, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyRelease(surface, Qt::Key_F3, Qt::ControlModifier | Qt::AltModifier);
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(surface, &repeat);

    // QTest lets go of the modifiers after the key, and each release says what is still held.
    const std::pair<int, int> expected[] = {
        {0x41, kShiftMask}, {0x10, 0}, {0x72, kCtrlMask | kAltMask}, {0x12, kCtrlMask}, {0x11, 0}};
    const auto ups = sink.only(Kind::SurfaceKeyUp);
    ASSERT_EQ(ups.size(), std::size(expected));
    for (std::size_t i = 0; i < ups.size(); ++i) {
        EXPECT_EQ(ups[i].button, expected[i].first) << i;
        EXPECT_EQ(ups[i].shift, expected[i].second) << i;
    }

    QSlider* slider = platform->sliderWidget();
    QTest::keyRelease(slider, Qt::Key_Down);
    QKeyEvent sliderRepeat(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(slider, &sliderRepeat);
    const auto sliderUps = sink.only(Kind::SliderKeyUp);
    ASSERT_EQ(sliderUps.size(), 1u);
    EXPECT_EQ(sliderUps[0].button, 0x28);
    EXPECT_EQ(sink.count(Kind::SurfaceKeyUp), static_cast<int>(std::size(expected)));
}

// While keys are written as bytes, a release writes only when its press reached the grid: the
// Return that chose a menu item or closed a dialog elsewhere is not written when let go here.
TEST_F(InputEvents, WhileTakingEveryKeyOnlyReleasesOfKeysPressedOnTheGridAreReported) {
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    platform->surface().setTakesEveryKey(true);
    QAction undo(QStringLiteral("undo"));
    undo.setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    int undone = 0;
    QObject::connect(&undo, &QAction::triggered, [&undone] { ++undone; });
    platform->mainWindowWidget()->addAction(&undo);
    sink.events.clear();

    QTest::keyPress(platform->sliderWidget(), Qt::Key_Return);  // pressed elsewhere
    QTest::keyRelease(surface, Qt::Key_Return);
    QTest::keyRelease(surface, Qt::Key_B);  // never pressed
    QTest::keyClick(surface, Qt::Key_A);
    // The shortcut takes the press of Z, which still counts as a press on the grid.
    QTest::keyPress(surface, Qt::Key_Control);
    QTest::keyPress(surface, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyRelease(surface, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyRelease(surface, Qt::Key_Control);
    EXPECT_EQ(undone, 1);
    std::vector<int> released;
    for (const Event& e : sink.only(Kind::SurfaceKeyUp)) released.push_back(e.button);
    EXPECT_EQ(released, (std::vector<int>{0x41, 0x5A, 0x11}));

    // Keys held when the grid loses the focus are not taken as pressed on it any more.
    sink.events.clear();
    QTest::keyPress(surface, Qt::Key_C);
    platform->sliderWidget()->setFocus();
    surface->setFocus();
    QTest::keyRelease(surface, Qt::Key_C);
    EXPECT_EQ(sink.count(Kind::SurfaceKeyUp), 0);
    platform->surface().setTakesEveryKey(false);
}

// Two held keys of one code (both Shifts, both Ctrls) are two presses, each written when it is
// let go: the platform's scan codes tell them apart. A press and its auto-repeats are one key.
TEST_F(InputEvents, WhileTakingEveryKeyTwoHeldKeysOfOneCodeAreReleasedTwice) {
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    platform->surface().setTakesEveryKey(true);
    // X key codes: left and right Shift, left and right Ctrl, K.
    constexpr quint32 kLeftShift = 50, kRightShift = 62, kLeftCtrl = 37, kRightCtrl = 105, kK = 45;
    const auto send = [this](QEvent::Type type, Qt::Key key, quint32 scanCode,
                             bool autoRepeat = false) {
        QKeyEvent event(type, key, Qt::NoModifier, scanCode, 0, 0, QString(), autoRepeat);
        QApplication::sendEvent(surface, &event);
    };
    const struct {
        Qt::Key key;
        quint32 first, second;
        int written;
    } pairs[] = {{Qt::Key_Shift, kLeftShift, kRightShift, 0x10},
                 {Qt::Key_Control, kLeftCtrl, kRightCtrl, 0x11}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.written);
        sink.events.clear();
        send(QEvent::KeyPress, pair.key, pair.first);
        send(QEvent::KeyPress, pair.key, pair.second);
        send(QEvent::KeyRelease, pair.key, pair.first);
        send(QEvent::KeyRelease, pair.key, pair.second);
        std::vector<int> released;
        for (const Event& e : sink.only(Kind::SurfaceKeyUp)) released.push_back(e.button);
        EXPECT_EQ(released, (std::vector<int>{pair.written, pair.written}));
    }

    sink.events.clear();
    send(QEvent::KeyPress, Qt::Key_K, kK);
    send(QEvent::KeyPress, Qt::Key_K, kK, true);
    send(QEvent::KeyPress, Qt::Key_K, kK, true);
    send(QEvent::KeyRelease, Qt::Key_K, kK);
    send(QEvent::KeyRelease, Qt::Key_K, kK);               // a second release of a key pressed once
    send(QEvent::KeyRelease, Qt::Key_Shift, kRightShift);  // let go of, never pressed
    EXPECT_EQ(sink.count(Kind::SurfaceKeyUp), 1);
    platform->surface().setTakesEveryKey(false);
}

class Drops : public InputEvents {
protected:
    bool dragEnterAccepted(const QMimeData& data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(surface, &enter);
        return enter.isAccepted();
    }
    void drop(const QMimeData& data) {
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(surface, &event);
    }
};

TEST_F(Drops, UriListGivesTheLocalNamesAsBytes) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), "file:///tmp/a%20b\r\nfile:///tmp/%FF\r\n");
    EXPECT_TRUE(dragEnterAccepted(data));
    drop(data);
    const auto drops = sink.only(Kind::Drop);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].files, (std::vector<std::string>{"/tmp/a b", "/tmp/\xFF"}));
}

TEST_F(Drops, OnlyFileListsAreInvitedAndOneWithoutLocalFilesGivesAnEmptyList) {
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    EXPECT_FALSE(dragEnterAccepted(text));

    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/a.bin"))});
    EXPECT_TRUE(dragEnterAccepted(remote));
    drop(remote);
    const auto drops = sink.only(Kind::Drop);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_TRUE(drops[0].files.empty());
}

// A source that deletes what it moved must never be told that the file was moved.
TEST_F(Drops, EveryDropIsTakenAsACopyWhateverTheSourceProposes) {
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), "file:///tmp/kept.bin\r\n");
    for (const Qt::DropAction proposed : {Qt::MoveAction, Qt::LinkAction, Qt::CopyAction}) {
        SCOPED_TRACE(static_cast<int>(proposed));
        const Qt::DropActions possible = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(10, 10), possible, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(proposed);
        enter.ignore();
        QApplication::sendEvent(surface, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        QDropEvent event(QPointF(10, 10), possible, &data, Qt::LeftButton, Qt::NoModifier);
        event.setDropAction(proposed);
        QApplication::sendEvent(surface, &event);
        EXPECT_TRUE(event.isAccepted());
        EXPECT_EQ(event.dropAction(), Qt::CopyAction);
    }
    EXPECT_EQ(sink.count(Kind::Drop), 3);
}

}  // namespace
}  // namespace veldran::test
