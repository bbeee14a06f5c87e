// SPDX-License-Identifier: GPL-3.0-or-later

// What the hex pane's widget reports: its pointer movements, key presses and the loss of the
// focus as its own events, its clicks, double clicks, key releases and drops as the grid's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>

#include "qt/PlatformFixture.h"

namespace veldran::test {
namespace {

using Kind = Event::Kind;

class HexPaneEvents : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        platform->hexPane().surface().setSize(200, 100);
        platform->hexPane().setShown(true);
        platform->surface().setSize(100, 100);
        platform->surface().setLeft(200);
        showWindow();
        hex = platform->hexPaneWidget();
        hex->setFocus();
        ASSERT_TRUE(hex->hasFocus());
        sink.events.clear();
    }
    QWidget* hex = nullptr;
};

TEST_F(HexPaneEvents, ThePaneReportsItsOwnMovesKeysAndFocusAndTheGridsOtherEvents) {
    const QPointF at(30.5, 12);
    QMouseEvent move(QEvent::MouseMove, at, hex->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                     Qt::ShiftModifier);
    QApplication::sendEvent(hex, &move);
    ASSERT_EQ(sink.count(Kind::HexMouseMove), 1);
    EXPECT_EQ(sink.only(Kind::HexMouseMove)[0].x, 30.5f);
    EXPECT_EQ(sink.only(Kind::HexMouseMove)[0].button, kButtonLeft);
    EXPECT_EQ(sink.only(Kind::HexMouseMove)[0].shift, kShiftMask);
    EXPECT_EQ(sink.count(Kind::MouseMove), 0);

    QTest::mouseClick(hex, Qt::RightButton, Qt::NoModifier, QPoint(30, 12));
    EXPECT_EQ(sink.count(Kind::MouseDown), 1);
    QTest::mouseDClick(hex, Qt::LeftButton, Qt::NoModifier, QPoint(30, 12));
    EXPECT_EQ(sink.count(Kind::DoubleClick), 1);

    QTest::keyClick(hex, Qt::Key_A);
    ASSERT_EQ(sink.count(Kind::HexKeyDown), 1);
    EXPECT_EQ(sink.only(Kind::HexKeyDown)[0].button, 0x41);
    EXPECT_EQ(sink.count(Kind::SurfaceKeyDown), 0);
    EXPECT_EQ(sink.count(Kind::SurfaceKeyUp), 1);

    // A drop goes where the drag entered, as it does in a real drag.
    QMimeData data;
    data.setData(QStringLiteral("text/uri-list"), "file:///tmp/a.bin\r\n");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hex, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(hex, &drop);
    ASSERT_EQ(sink.count(Kind::Drop), 1);
    EXPECT_EQ(sink.only(Kind::Drop)[0].files, (std::vector<std::string>{"/tmp/a.bin"}));

    platform->surfaceWidget()->setFocus();
    EXPECT_EQ(sink.count(Kind::HexFocusOut), 1);
}

}  // namespace
}  // namespace veldran::test
