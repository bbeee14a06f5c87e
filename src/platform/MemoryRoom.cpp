// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/MemoryRoom.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <string>

namespace veldran {
namespace {

// The whole of a small file of the kernel's; nothing when it cannot be read.
std::optional<std::string> readSmall(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<std::size_t>(got));
    ::close(fd);
    if (got < 0) return std::nullopt;
    return text;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\n");
    return text.substr(first, last - first + 1);
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
    text = trimmed(text);
    std::int64_t n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
    return n;
}

void take(MemoryRoom& room, std::optional<std::int64_t> bytes, MemoryBound bound) {
    if (bytes && *bytes < room.bytes) room = {*bytes, bound};
}

// The smallest room of the process's memory group and the groups above it.
std::optional<std::int64_t> groupsRoom() {
    const auto cgroup = readSmall("/proc/self/cgroup");
    if (!cgroup) return std::nullopt;
    const auto path = groupPath(*cgroup);
    if (!path) return std::nullopt;
    std::optional<std::int64_t> smallest;
    std::string folder = "/sys/fs/cgroup" + std::string(*path);
    while (true) {
        const auto max = readSmall(folder + "/memory.max");
        const auto current = readSmall(folder + "/memory.current");
        if (max && current) {
            if (const auto room = groupRoom(*max, *current);
                room && (!smallest || *room < *smallest))
                smallest = room;
        }
        const auto slash = folder.rfind('/');
        if (slash == std::string::npos ||
            folder.size() <= std::string_view("/sys/fs/cgroup").size())
            break;
        folder.resize(slash);
    }
    return smallest;
}

// What the address-space limit leaves beside what the process has mapped already.
std::optional<std::int64_t> addressSpaceRoom() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
    const auto statm = readSmall("/proc/self/statm");
    if (!statm) return std::nullopt;
    const auto pages = wholeNumber(std::string_view(*statm).substr(0, statm->find(' ')));
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!pages || pageSize <= 0) return std::nullopt;
    const auto mapped = *pages * static_cast<std::int64_t>(pageSize);
    const auto allowed =
        static_cast<std::int64_t>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(INT64_MAX)));
    return std::max<std::int64_t>(allowed - mapped, 0);
}

}  // namespace

std::optional<std::int64_t> availableMemory(std::string_view meminfo) {
    constexpr std::string_view kKey = "MemAvailable:";
    std::size_t at = 0;
    while (at < meminfo.size()) {
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (!line.starts_with(kKey)) continue;
        std::string_view value = trimmed(line.substr(kKey.size()));
        if (!value.ends_with(" kB")) return std::nullopt;
        value.remove_suffix(3);
        const auto kib = wholeNumber(value);
        if (!kib || *kib > INT64_MAX / 1024) return std::nullopt;
        return *kib * 1024;
    }
    return std::nullopt;
}

std::optional<std::int64_t> groupRoom(std::string_view max, std::string_view current) {
    if (trimmed(max) == "max") return std::nullopt;
    const auto limit = wholeNumber(max);
    const auto used = wholeNumber(current);
    if (!limit || !used) return std::nullopt;
    return std::max<std::int64_t>(*limit - *used, 0);
}

std::optional<std::string_view> groupPath(std::string_view cgroup) {
    std::size_t at = 0;
    while (at < cgroup.size()) {
        const std::size_t end = std::min(cgroup.find('\n', at), cgroup.size());
        const std::string_view line = cgroup.substr(at, end - at);
        at = end + 1;
        // The unified hierarchy's line; a path with ".." would leave the mount.
        if (line.starts_with("0::/") && line.find("/..") == std::string_view::npos)
            return line.substr(3);
    }
    return std::nullopt;
}

MemoryRoom memoryRoom() {
    MemoryRoom room;
    if (const auto meminfo = readSmall("/proc/meminfo"))
        take(room, availableMemory(*meminfo), MemoryBound::Machine);
    take(room, groupsRoom(), MemoryBound::Group);
    take(room, addressSpaceRoom(), MemoryBound::AddressSpace);
    return room;
}

}  // namespace veldran
