// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace veldran {

// Sends what the program has asked of the window system (a painted image, a pointer shape) to
// it now, without running the event loop: the work that follows gives Qt no turn to send it,
// and running the loop would hand the user's input to handlers in the middle of that work.
void flushWindowSystem();

}  // namespace veldran
