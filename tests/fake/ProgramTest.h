// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The program as it starts, in a window of cols x rows cells over the fake platform, with a
// temporary directory for its settings file and for the files a test writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake/Harness.h"
#include "files/FileLoading.h"

namespace veldran::fake {

struct Window {
    int cols = 16;
    int rows = 20;
    bool maximized = false;  // a maximised window keeps its width when a file loads
};

struct ProgramTest : ::testing::Test {
    explicit ProgramTest(Window window = {}) : h(dir.path()) {
        h.platform.window().resizeToGrid(window.cols, window.rows);
        h.platform.window().maximized = window.maximized;
        h.form.Form_Load();
    }

    [[nodiscard]] EditorState& s() { return h.state(); }
    [[nodiscard]] FakePlatform& p() { return h.platform; }
    [[nodiscard]] std::vector<ShownMessage> messages() { return p().messageBox().shown; }
    // Loads a file and lets the loader's timer tick until all of it has arrived.
    void loadWhole(const std::string& name) {
        fLoad(s(), p(), name);
        while (p().loadTimer().isEnabled()) h.form.loadTimerTick();
    }

    TempDir dir;
    Harness h;
};

}  // namespace veldran::fake
