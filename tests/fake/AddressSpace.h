// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An address-space limit for a test's child process, as `prlimit --as` sets one.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

namespace veldran::fake {

// Lets this process map only `headroom` bytes more than it has now.
inline bool limitAddressSpace(std::uint64_t headroom) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return false;
    const rlimit limit{static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + headroom),
                       RLIM_INFINITY};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

inline bool liftAddressSpaceLimit() {
    const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace veldran::fake
