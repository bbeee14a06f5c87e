// SPDX-License-Identifier: GPL-3.0-or-later

// Saves for the save tests in a process of its own, where the fault shim can be preloaded and a
// signal can end it:
//   veldran_save_helper FILE SIZE SEED once|edited|ignore|handler|loop|editloop|idle
// Like the program, it installs the handler of the ending signals, and then starts one more
// thread that does nothing, as Qt starts its own, so that a signal sent to the process may be
// handed to either thread, and one can be sent to either (where the thread cannot start, the
// helper goes on without it, as the program does).
//   once     saves patternBytes(SIZE, SEED + 1); exits 0 if saved, 1 if not, having written the
//            name of the backup of the old bytes that the save left to stdout
//   edited   the same with editedBytes(patternBytes(SIZE, SEED)): a few bytes of a file that
//            holds patternBytes(SIZE, SEED) changed
//   given    the same with the bytes of the file VELDRAN_SAVE_CONTENT names (SIZE and SEED
//            unused)
//   ignore   the same as once, started with every ending signal ignored
//   handler  the same in one thread, without the program's handler, with one of its own
//            that exits 7
//   loop     saves SEED + 1, SEED, SEED + 1, ... until it is ended, writing a byte to stdout
//            after each save
//   editloop the same, with the edited content of SEED in place of SEED + 1
//   idle     writes a byte to stdout and waits to be ended, without saving
// A signal's default action may dump core: none is written.

#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <latch>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/EndingSignals.h"
#include "platform/FileSave.h"
#include "platform/fault/Pattern.h"

namespace {

void exitSeven(int) {
    ::_exit(7);
}

void setEndingSignals(void (*disposition)(int)) {
    for (const int signal : veldran::endingSignals()) std::signal(signal, disposition);
}

std::vector<std::uint8_t> givenContent() {
    const char* name = std::getenv("VELDRAN_SAVE_CONTENT");
    std::ifstream in(name != nullptr ? name : "", std::ios::binary);
    if (!in) ::_exit(2);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void startIdleThread() {
    std::latch named(1);
    try {
        std::thread([&named] {
            // Named, so that a test finds it; waiting in poll, as Qt's threads wait.
            ::pthread_setname_np(::pthread_self(), "helper-idle");
            named.count_down();
            for (;;) ::poll(nullptr, 0, -1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread may start: the save and the signals work without it.
        return;
    }
    named.wait();  // before the helper says it is ready
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string name = argv[1];
    const auto size = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
    const auto seed = static_cast<std::uint8_t>(std::atoi(argv[3]));
    const std::string mode = argv[4];

    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // An ignored disposition survives exec, and the test may run under nohup.
    setEndingSignals(SIG_DFL);
    if (mode == "ignore") setEndingSignals(SIG_IGN);
    if (mode == "handler") {
        // A process of one thread: the save holds the signals back in it.
        setEndingSignals(exitSeven);
    } else {
        veldran::takeEndingSignals();
        startIdleThread();
    }

    if (mode == "idle") {
        if (::write(STDOUT_FILENO, "i", 1) != 1) ::_exit(1);
        for (;;) ::poll(nullptr, 0, -1);
    }
    if (mode != "loop" && mode != "editloop") {
        const auto bytes =
            mode == "given" ? givenContent()
            : mode == "edited"
                ? veldran::fault::editedBytes(veldran::fault::patternBytes(size, seed))
                : veldran::fault::patternBytes(size, static_cast<std::uint8_t>(seed + 1));
        auto save = veldran::FileSave::open(name);
        if (!save) ::_exit(1);
        if (save->write(bytes)) ::_exit(0);
        const std::string& kept = save->keptBackup();
        if (::write(STDOUT_FILENO, kept.data(), kept.size()) < 0) ::_exit(2);
        ::_exit(1);
    }
    const auto second = veldran::fault::patternBytes(size, seed);
    const auto first = mode == "editloop" ? veldran::fault::editedBytes(second)
                                          : veldran::fault::patternBytes(
                                                size, static_cast<std::uint8_t>(seed + 1));
    for (unsigned long round = 0;; ++round) {
        if (!veldran::replaceFileContents(name, round % 2 == 0 ? first : second)) ::_exit(1);
        if (::write(STDOUT_FILENO, "s", 1) != 1) ::_exit(1);
    }
}
