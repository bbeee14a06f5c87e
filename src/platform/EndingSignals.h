// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The signals that end the program (SIGTERM, SIGINT, SIGHUP, ...) are taken on one thread of
// the program's own, so that none of them can cut a save short: during a save they wait, and
// they end the program once the file is whole again.

#include <csignal>
#include <span>

namespace veldran {

// Every signal whose default action ends the process and that can be caught.
[[nodiscard]] std::span<const int> endingSignals();

// Blocks the ending signals in the calling thread, and so in every thread it starts from now
// on, and starts the thread that takes them. Call it first in main, before any other thread
// exists. A signal the process was started with ignored stays ignored; outside a save, any
// other ends the program as its default action would. Later calls do nothing.
void takeEndingSignals();

// While one lives, anywhere in the program, an ending signal waits; it ends the program when
// the last one goes, as it would have at its arrival. In a program that does not take the
// signals on a thread of its own, the signals are held back in the calling thread instead, which
// serves a program of one thread as well.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t previousMask_{};
};

}  // namespace veldran
