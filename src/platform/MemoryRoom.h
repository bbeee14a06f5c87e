// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// How much more memory the process can take before the machine or its limits refuse it. Swap
// does not count: a document the machine pages out is not one it holds.

#include <cstdint>
#include <optional>
#include <string_view>

namespace veldran {

enum class MemoryBound {
    None,          // nothing could be told: no bound known
    Machine,       // the memory the machine has available (the kernel's MemAvailable)
    Group,         // what the process's memory group (cgroup v2, memory.max) may still use
    AddressSpace,  // what the process's address-space limit (RLIMIT_AS) still leaves
};

struct MemoryRoom {
    std::int64_t bytes = INT64_MAX;
    MemoryBound bound = MemoryBound::None;
};

// The room as the system tells it now: the smallest of the bounds it can tell.
[[nodiscard]] MemoryRoom memoryRoom();

// The pieces, from the texts the kernel gives.
// MemAvailable of /proc/meminfo, in bytes.
[[nodiscard]] std::optional<std::int64_t> availableMemory(std::string_view meminfo);
// A memory group's room from its memory.max ("max" for none) and memory.current; 0 when it is
// over its limit.
[[nodiscard]] std::optional<std::int64_t> groupRoom(std::string_view max, std::string_view current);
// The memory group's folder below the cgroup v2 mount from /proc/self/cgroup ("0::/path").
[[nodiscard]] std::optional<std::string_view> groupPath(std::string_view cgroup);

}  // namespace veldran
