// SPDX-License-Identifier: GPL-3.0-or-later

// What every test process shares: no test writes into the user's own state folder, where a
// save may keep a copy of a file's old bytes.

#include <stdlib.h>

#include "fake/TempDir.h"

namespace {

const bool kStateFolderSet = [] {
    static const veldran::fake::TempDir stateHome;
    return ::setenv("XDG_STATE_HOME", stateHome.path().c_str(), 1) == 0;
}();

}  // namespace
