// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QTest>
#include <memory>

#include "qt/QtPlatform.h"
#include "qt/RecordingSink.h"

namespace veldran::test {

// A fresh window per test, with a sink that records what reaches the program.
class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform = std::make_unique<QtPlatform>();
        platform->setEventSink(&sink);
    }
    void TearDown() override {
        platform->setEventSink(nullptr);
        platform.reset();
    }

    void showWindow() {
        platform->show();
        QMainWindow* window = platform->mainWindowWidget();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    RecordingSink sink;
    std::unique_ptr<QtPlatform> platform;
};

}  // namespace veldran::test
