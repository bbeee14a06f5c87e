// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/EndingSignals.h"

#include <pthread.h>
#include <unistd.h>

#include <array>
#include <condition_variable>
#include <mutex>

namespace veldran {

namespace {

constexpr std::array<int, 10> kEndingSignals{SIGTERM, SIGINT,  SIGHUP,    SIGQUIT, SIGUSR1,
                                             SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

[[nodiscard]] sigset_t endingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) sigaddset(&set, signal);
    return set;
}

// The signal thread waits for a signal only while no save holds them: a signal that comes during
// a save stays queued in the kernel, where the end of the save finds it. Waiting in another
// thread instead would leave a moment in which the signal has been taken but not yet noted, and
// a program that ends right after its save would lose it. The thread is woken out of its wait by
// a signal of its own before a save begins.
//
// The lock is held while the program ends, so that no save begins after the decision to end.
std::mutex gLock;
std::condition_variable gChanged;
bool gTaking = false;   // the signal thread runs
bool gWaiting = false;  // it is in, or about to enter, its wait for a signal
pthread_t gThread{};
sigset_t gTaken;  // the ending signals not ignored at start
int gHolds = 0;
int gPending = 0;  // taken by the thread before a save that had begun could stop it

[[nodiscard]] int wakeSignal() {
    return SIGRTMIN;
}

// The end the signal's default action gives: the same exit status, core dump or not.
[[noreturn]] void endBy(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    // Raised in this thread, where it is now unblocked: the default action ends the process.
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

void* takeSignals(void*) {
    sigset_t awaited = gTaken;
    sigaddset(&awaited, wakeSignal());
    for (;;) {
        {
            std::unique_lock lock(gLock);
            gChanged.wait(lock, [] { return gHolds == 0; });
            gWaiting = true;
        }
        int signal = 0;
        const int result = ::sigwait(&awaited, &signal);
        std::unique_lock lock(gLock);
        gWaiting = false;
        gChanged.notify_all();
        if (result != 0 || signal == wakeSignal()) continue;
        if (gHolds > 0) {
            if (gPending == 0) gPending = signal;
            continue;
        }
        endBy(signal);
    }
}

}  // namespace

std::span<const int> endingSignals() {
    return kEndingSignals;
}

void takeEndingSignals() {
    const std::lock_guard lock(gLock);
    if (gTaking) return;
    sigemptyset(&gTaken);
    for (const int signal : kEndingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        // An ignored disposition is inherited on purpose (nohup, a shell's background job).
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&gTaken, signal);
    }
    sigset_t blocked = endingSet();
    sigaddset(&blocked, wakeSignal());
    sigset_t before;
    ::pthread_sigmask(SIG_BLOCK, &blocked, &before);
    if (::pthread_create(&gThread, nullptr, takeSignals, nullptr) != 0) {
        // No thread takes them: blocked, they would never end the program.
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return;
    }
    ::pthread_detach(gThread);
    gTaking = true;
}

EndingSignalsHeld::EndingSignalsHeld() {
    const sigset_t all = endingSet();
    ::pthread_sigmask(SIG_BLOCK, &all, &previousMask_);
    std::unique_lock lock(gLock);
    if (++gHolds == 1 && gTaking && gWaiting) {
        ::pthread_kill(gThread, wakeSignal());
        gChanged.wait(lock, [] { return !gWaiting; });
    }
}

EndingSignalsHeld::~EndingSignalsHeld() {
    {
        std::unique_lock lock(gLock);
        if (--gHolds == 0) {
            if (gTaking && gPending == 0) {
                const timespec now{};
                const int signal = ::sigtimedwait(&gTaken, nullptr, &now);
                if (signal > 0) gPending = signal;
            }
            if (gPending != 0) endBy(gPending);
            gChanged.notify_all();
        }
    }
    // Without the signal thread, a signal that came meanwhile is delivered here.
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace veldran
