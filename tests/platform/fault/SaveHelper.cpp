// SPDX-License-Identifier: GPL-3.0-or-later

// Saves for the save tests in a process of its own, where the fault shim can be preloaded and a
// signal can end it:
//   veldran_save_helper FILE SIZE SEED once|ignore|handler|loop
// once saves patternBytes(SIZE, SEED + 1) and exits 0 if saved, 1 if not; ignore does so with
// SIGTERM, SIGINT and SIGHUP ignored; handler with a handler for them that exits 7. loop saves
// SEED + 1, SEED, SEED + 1, ... until it is killed, writing one byte to stdout after each save.

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FileSave.h"
#include "platform/fault/Pattern.h"

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

void exitSeven(int) {
    ::_exit(7);
}

void setEndingSignals(void (*disposition)(int)) {
    for (const int signal : kEndingSignals) std::signal(signal, disposition);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const std::string name = argv[1];
    const auto size = static_cast<std::size_t>(std::strtoull(argv[2], nullptr, 10));
    const auto seed = static_cast<std::uint8_t>(std::atoi(argv[3]));
    const std::string mode = argv[4];

    // An ignored disposition survives exec, and the test may run under nohup.
    setEndingSignals(SIG_DFL);
    if (mode == "ignore") setEndingSignals(SIG_IGN);
    if (mode == "handler") setEndingSignals(exitSeven);

    if (mode != "loop") {
        const auto bytes = veldran::fault::patternBytes(size, static_cast<std::uint8_t>(seed + 1));
        ::_exit(veldran::replaceFileContents(name, bytes) ? 0 : 1);
    }
    const auto first = veldran::fault::patternBytes(size, static_cast<std::uint8_t>(seed + 1));
    const auto second = veldran::fault::patternBytes(size, seed);
    for (unsigned long round = 0;; ++round) {
        if (!veldran::replaceFileContents(name, round % 2 == 0 ? first : second)) ::_exit(1);
        if (::write(STDOUT_FILENO, "s", 1) != 1) ::_exit(1);
    }
}
