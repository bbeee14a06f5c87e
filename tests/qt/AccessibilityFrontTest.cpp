// SPDX-License-Identifier: GPL-3.0-or-later

// The front that answers the grid's text queries before Qt's bridge (qt/AccessibilityBus.h)
// finds the bridge where it looks for it, on a real accessibility bus. It relies on names of
// Qt's own (the bridge's connection and object path); were one renamed, the front would do
// nothing and the grid would fall back to Qt's answers without a word, so this test fails then.
// Run by the qt.accessibility_front test on an X server and an AT-SPI bus of its own
// (tests/qt/on_accessibility_bus.sh); skipped elsewhere, where Qt runs no bridge.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include "qt/AccessibilityBus.h"
#include "qt/QtPlatform.h"

namespace veldran {
namespace {

TEST(AccessibilityFront, StandsBeforeQtsBridgeOnARealBus) {
    if (qEnvironmentVariableIsEmpty("VELDRAN_ACCESSIBILITY_BUS"))
        GTEST_SKIP() << "no accessibility bus of the test's own (see qt.accessibility_front)";
    QtPlatform platform;
    platform.show();
    QElapsedTimer waited;
    waited.start();
    while (!accessibilityFrontInPlace() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(QAccessible::isActive()) << "Qt's bridge did not switch on within 10 s";
    EXPECT_TRUE(accessibilityFrontInPlace())
        << "the bridge is on, but the front is not before it: has Qt renamed its connection to "
           "the accessibility bus or the path of its objects?";
}

}  // namespace
}  // namespace veldran
