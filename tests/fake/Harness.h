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
// `prepare` runs on the platform before the window is made. Unsaved changes are recorded only
// where a test gives a folder for them.
struct Harness {
    explicit Harness(std::string appDir = {}, std::string commandLine = {},
                     const std::function<void(FakePlatform&)>& prepare = {},
                     std::string recordFolder = {})
        : form(prepared(platform, prepare),
               ProcessInfo{kProgramTitle, std::move(appDir), std::move(commandLine),
                           std::move(recordFolder)}) {}

    [[nodiscard]] EditorState& state() { return form.state(); }
    // Raises the event that the notices of other threads ask for, as the window's loop would.
    void deliverNotices() {
        while (platform.notifier().pending > 0) {
            --platform.notifier().pending;
            form.noticed();
        }
    }

    FakePlatform platform;
    frmMain form;

private:
    static FakePlatform& prepared(FakePlatform& p, const std::function<void(FakePlatform&)>& f) {
        if (f) f(p);
        return p;
    }
};

}  // namespace veldran::fake
