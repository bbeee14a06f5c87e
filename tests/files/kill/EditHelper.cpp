// SPDX-License-Identifier: GPL-3.0-or-later

// The program over the fake platform, editing at random until it is killed:
//   veldran_edit_helper FILE RECORDS SEED LARGE
// loads FILE with its unsaved changes recorded in the folder RECORDS, then makes the edits of
// RandomEdits(SEED, LARGE == "1") one after another, a random pause of up to 300 ms between
// them, and after each writes "N MS" to stdout: the edits done and the time (steady clock, ms).

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "fake/Harness.h"
#include "files/kill/RandomEdits.h"

namespace {

void say(long long done) {
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    char line[64];
    const int length = std::snprintf(line, sizeof line, "%lld %lld\n", done, ms);
    if (length > 0) (void)!::write(STDOUT_FILENO, line, static_cast<std::size_t>(length));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    const auto seed = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10));
    veldran::fake::Harness h({}, argv[1], {}, argv[2]);
    h.platform.window().resizeToGrid(16, 20);
    h.form.Form_Load();
    while (h.platform.loadTimer().isEnabled()) h.form.loadTimerTick();
    veldran::killtest::RandomEdits edits(seed, std::string(argv[4]) == "1");
    std::mt19937 pauses(seed ^ 0x5A5A5A5AU);
    say(0);
    for (long long done = 1;; ++done) {
        (void)edits.next(h.form, h.platform);
        say(done);
        std::this_thread::sleep_for(std::chrono::milliseconds(pauses() % 300));
    }
}
