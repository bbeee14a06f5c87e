// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program itself on the real Qt widgets, offscreen: frmMain over the Qt platform, with a
// temporary directory for its settings file and for the files a test writes. As in the program,
// Form_Load runs before the window shows; a test calls start() and showWindow() itself, so that it
// can write the settings first or look at the window in between.

#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPoint>
#include <QTest>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "fake/TempDir.h"
#include "files/FileLoading.h"
#include "qt/QtPlatform.h"
#include "shell/frmMain.h"

namespace veldran::test {

struct ProgramStart {
    // A file in the program's directory that the command line names; empty for none.
    std::string commandLineFile{};
    // Makes the platform the program runs on out of the Qt one, for a test that watches what
    // the program does with it; the program runs on the Qt one itself when empty.
    std::function<std::unique_ptr<Platform>(QtPlatform&)> over{};
};

class ProgramFixture : public ::testing::Test {
protected:
    explicit ProgramFixture(const ProgramStart& start = {})
        : wrapper(start.over ? start.over(platform) : nullptr),
          form(programPlatform(),
               ProcessInfo{
                   kProgramTitle, dir.path(),
                   start.commandLineFile.empty() ? std::string() : dir.file(start.commandLineFile),
                   ""}) {}

    void start() { form.Form_Load(); }
    // Shows the window and waits until it is on screen and, when asked, the active one.
    void showWindow(bool active = false) {
        platform.show();
        QMainWindow* window = platform.mainWindowWidget();
        if (active) window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        if (active) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        }
    }

    [[nodiscard]] EditorState& s() { return form.state(); }
    [[nodiscard]] Platform& programPlatform() {
        return wrapper ? *wrapper : static_cast<Platform&>(platform);
    }
    // Loads a file of the directory holding `bytes` and lets the loader run until all of it has
    // arrived.
    void loadWhole(const std::string& name, const std::string& bytes) {
        fLoad(s(), programPlatform(), dir.write(name, bytes));
        while (s().Loading()) loadChunksFor(s(), programPlatform(), std::chrono::seconds(1));
    }
    // The middle of a byte's cell, in the grid's pixels.
    [[nodiscard]] QPoint cellCentre(std::int64_t index) const {
        const EditorState& st = form.state();
        return {static_cast<int>(index % st.Cols) * st.CellWidth + st.CellWidth / 2,
                static_cast<int>(index / st.Cols - st.TopRow) * st.CellHeight + st.CellHeight / 2};
    }

    fake::TempDir dir;
    QtPlatform platform;
    std::unique_ptr<Platform> wrapper;  // over the Qt platform, when the start asked for one
    frmMain form;
};

}  // namespace veldran::test
