// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// This process's memory as the kernel counts it.

#include <fstream>
#include <string>

namespace veldran::bench {

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), or -1.
inline long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string name(field);
    while (std::getline(status, line)) {
        if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
    }
    return -1;
}

// The peak of this process image alone. ru_maxrss is not: after fork and exec it still holds
// the peak of the forked copy of the parent.
inline long peakResidentKiB() {
    return statusKiB("VmHWM:");
}

// Starts a new peak: the kernel resets VmHWM to the current resident size.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace veldran::bench
