// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/EndingSignals.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace veldran {

namespace {

// The handler runs on any thread, between any two instructions: it touches nothing but this
// word and makes only calls that are safe there (sigaction, pthread_sigmask, raise, _exit).
//   bits 0-31   the holds: saves under way
//   bits 32-39  the first signal that came during them, 0 for none
//   bit 40      the program is ending: no save may begin
// One word, so that a signal, the start and the end of a save see each other whole: a save that
// ends as a signal comes either finds it noted or leaves the signal to end the program itself.
std::atomic<std::uint64_t> gState{0};
constexpr std::uint64_t kHoldMask = 0xFFFFFFFFu;
constexpr int kPendingShift = 32;
constexpr std::uint64_t kPendingMask = std::uint64_t{0xFF} << kPendingShift;
constexpr std::uint64_t kEnding = std::uint64_t{1} << 40;
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

std::atomic<bool> gInstalled{false};
// Bit signal - 1 for each signal the handler was installed for.
std::atomic<std::uint64_t> gHandled{0};
// The actions the processor's faults had before ours, as the handler gives them back.
std::array<struct sigaction, NSIG> gPrevious{};

[[nodiscard]] std::uint64_t holds(std::uint64_t state) {
    return state & kHoldMask;
}
[[nodiscard]] int pending(std::uint64_t state) {
    return static_cast<int>((state & kPendingMask) >> kPendingShift);
}

// Raised by the processor when an instruction fails; returning runs the instruction again.
[[nodiscard]] bool isFault(int signal) {
    return signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL;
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

// Another thread has decided to end the program and is about to: this one waits for it.
[[noreturn]] void awaitEnd() {
    for (;;) ::pause();
}

void onEndingSignal(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (isFault(signal) && info != nullptr && info->si_code > 0) {
        // The processor's own, not one sent: not ours to hold. The instruction fails again and
        // meets what would have met it without us (the default action, or a sanitizer's report).
        ::sigaction(signal, &gPrevious[static_cast<std::size_t>(signal)], nullptr);
        errno = savedErrno;
        return;
    }
    std::uint64_t state = gState.load();
    for (;;) {
        if ((state & kEnding) != 0) awaitEnd();
        if (holds(state) == 0) {
            if (gState.compare_exchange_weak(state, state | kEnding)) endBy(signal);
        } else {
            // The first signal decides how the program ends; later ones add nothing.
            if (pending(state) != 0) break;
            const std::uint64_t noted = state | (std::uint64_t(signal) << kPendingShift);
            if (gState.compare_exchange_weak(state, noted)) break;
        }
    }
    errno = savedErrno;
}

// A signal sent to one thread during a save may still wait for that thread to run when the save
// ends; the handler takes it there a moment later, but a program that ends right after its save
// would end before. An ending signal still pending on a thread of the process, as the kernel
// shows it; 0 for none.
[[nodiscard]] int pendingOnAThread() {
    const std::uint64_t installed = gHandled.load();
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    std::uint64_t found = 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        char name[320];
        std::snprintf(name, sizeof name, "/proc/self/task/%s/status", entry->d_name);
        const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[2048];
        const ssize_t got = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (got <= 0) continue;
        text[got] = '\0';
        // The thread's own pending signals; the process's (ShdPnd) are taken by any thread.
        if (const char* line = std::strstr(text, "\nSigPnd:")) {
            found |= std::strtoull(line + 8, nullptr, 16) & installed;
        }
    }
    ::closedir(tasks);
    return found == 0 ? 0 : __builtin_ctzll(found) + 1;
}

[[nodiscard]] std::vector<int> listEndingSignals() {
    std::vector<int> signals{SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                             SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                             SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                             SIGPROF, SIGIO,   SIGPWR,    SIGSYS};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

// What a save holds back in its own thread where the handler is not installed. The processor's
// faults stay out: blocked, one would end the program without the report a sanitizer gives.
[[nodiscard]] sigset_t heldInThread() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : endingSignals()) {
        if (!isFault(signal)) sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

std::span<const int> endingSignals() {
    static const std::vector<int> signals = listEndingSignals();
    return signals;
}

void takeEndingSignals() {
    if (gInstalled.exchange(true)) return;
    struct sigaction ours {};
    ours.sa_sigaction = onEndingSignal;
    // SA_RESTART: a system call that a signal held for a save interrupts goes on as before.
    ours.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&ours.sa_mask);
    for (const int signal : endingSignals()) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0) continue;
        // An ignored disposition is inherited on purpose (nohup, a shell's background job).
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN) continue;
        gPrevious[static_cast<std::size_t>(signal)] = current;
        if (::sigaction(signal, &ours, nullptr) == 0) gHandled |= std::uint64_t{1} << (signal - 1);
    }
    // Whatever the thread that calls this was started with, the signals reach it.
    const sigset_t all = heldInThread();
    ::pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
}

EndingSignalsHeld::EndingSignalsHeld() {
    if (!gInstalled.load()) {
        const sigset_t held = heldInThread();
        ::pthread_sigmask(SIG_BLOCK, &held, &previousMask_);
        blocked_ = true;
        return;
    }
    std::uint64_t state = gState.load();
    for (;;) {
        // A signal is ending the program: the save must not begin.
        if ((state & kEnding) != 0) awaitEnd();
        if (gState.compare_exchange_weak(state, state + 1)) return;
    }
}

EndingSignalsHeld::~EndingSignalsHeld() {
    if (blocked_) {
        // A signal that came meanwhile is delivered here.
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
        return;
    }
    std::uint64_t state = gState.load();
    for (;;) {
        if (holds(state) == 1 && pending(state) != 0) {
            if (gState.compare_exchange_weak(state, kEnding | (state & kPendingMask))) {
                endBy(pending(state));
            }
        } else if (gState.compare_exchange_weak(state, state - 1)) {
            break;
        }
    }
    if (holds(state) != 1) return;
    // The last hold has gone: a signal that came during the save is the end, wherever it waits.
    if (const int signal = pendingOnAThread()) {
        state = gState.load();
        while ((state & kEnding) == 0) {
            if (holds(state) != 0) return;  // a new save, which will find it at its end
            if (gState.compare_exchange_weak(state, state | kEnding)) endBy(signal);
        }
        awaitEnd();
    }
}

}  // namespace veldran
