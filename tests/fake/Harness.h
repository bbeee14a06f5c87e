// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The real main window over the fake platform, started as the program starts.

#include <functional>
#include <string>

#include "fake/FakePlatform.h"
#include "fake/TempDir.h"
#include "shell/frmMain.h"

namespace veldran::fake {

// The program in the directory `appDir` (where its settings file would lie), with a
// command line. Form_Load is left to the test so that it can prepare the platform first.
// `prepare` runs on the platform before the window is made.
struct Harness {
    explicit Harness(std::string appDir = {}, std::string commandLine = {},
                     const std::function<void(FakePlatform&)>& prepare = {})
        : form(prepared(platform, prepare),
               ProcessInfo{kProgramTitle, std::move(appDir), std::move(commandLine)}) {}

    [[nodiscard]] EditorState& state() { return form.state(); }

    FakePlatform platform;
    frmMain form;

private:
    static FakePlatform& prepared(FakePlatform& p, const std::function<void(FakePlatform&)>& f) {
        if (f) f(p);
        return p;
    }
};

}  // namespace veldran::fake
