// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The signals that end the program (SIGTERM, SIGINT, SIGHUP, SIGPIPE, the real-time ones, ...)
// must not cut a save short: during a save they wait, and the first of them ends the program
// once the file is whole again; outside a save each ends it at once, as its default action
// would.
//
// One handler for the whole process takes them, on whichever thread the kernel hands them to,
// sent to the process or to one thread: no thread blocks them and no thread of its own waits
// for them, so nothing has to start for them to work, and no signal number is kept for the
// program's own use. The handler only looks at one atomic word, where a save counts itself.

#include <csignal>
#include <span>

namespace veldran {

// Every signal whose default action ends the process and that a handler can take: the standard
// ones and SIGRTMIN to SIGRTMAX.
[[nodiscard]] std::span<const int> endingSignals();

// Installs the handler for the ending signals. Call it first in main, before any other thread
// exists. A signal the process was started with ignored (nohup) stays ignored; a fault the
// processor raises (a real SIGSEGV, SIGBUS, SIGFPE or SIGILL) goes to the action it had before,
// at once. Later calls do nothing.
void takeEndingSignals();

// While one lives, anywhere in the program, an ending signal waits; the first that came ends
// the program when the last one goes, as it would have at its arrival. In a program that has not
// installed the handler, the signals are held back in the calling thread instead, which serves
// a program of one thread as well.
class EndingSignalsHeld {
public:
    EndingSignalsHeld();
    ~EndingSignalsHeld();
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    bool blocked_ = false;
    sigset_t previousMask_{};
};

}  // namespace veldran
