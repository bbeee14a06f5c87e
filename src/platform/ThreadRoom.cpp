// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ThreadRoom.h"

#include <cerrno>
#include <latch>
#include <new>
#include <system_error>
#include <vector>

#include "platform/HelperThread.h"

namespace veldran {

int threadStartError(int count) {
    // Each waits until all have been asked for, so that they run at the same time.
    std::latch started(1);
    std::vector<HelperThread> threads;
    threads.reserve(static_cast<std::size_t>(count));
    int error = 0;
    for (int i = 0; i < count && error == 0; ++i) {
        try {
            threads.emplace_back("veldran-probe",
                                 [&started](const std::stop_token&) { started.wait(); });
        } catch (const std::system_error& e) {
            error = e.code().value();
        } catch (const std::bad_alloc&) {
            error = ENOMEM;
        }
    }
    started.count_down();
    return error;
}

}  // namespace veldran
