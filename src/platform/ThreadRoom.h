// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Whether the process may start the threads it needs. Under a process limit that lets none
// start (ulimit -u), Qt waits for ever for a thread of its own that never ran (a paint waits for
// its thread pool), so the program asks first and says why it cannot run.

namespace veldran {

// The threads the program may run at once besides its main one: Qt's (the X connection's
// reader, D-Bus, a painting pool of up to 8) and its own (the loader's reader, two page
// faulters, the glyph preparer), with some room.
inline constexpr int kThreadsNeeded = 16;

// Starts `count` threads side by side and ends them; 0 when all started, else the error the
// first that could not start met (EAGAIN under a process limit).
[[nodiscard]] int threadStartError(int count);

}  // namespace veldran
