// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace veldran {

PathParts splitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

std::optional<std::string> readLink(const std::string& path) {
    // readlink neither terminates nor says whether it cut the name: grow until it fits.
    constexpr std::size_t kLongest = std::size_t{1} << 20;
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        if (target.size() >= kLongest) return std::nullopt;
        target.resize(target.size() * 2);
    }
}

std::optional<std::string> resolveLinks(const std::string& name) {
    // The kernel's own limit on links followed in one path walk.
    constexpr int kMaxLinkDepth = 40;
    std::string path = name;
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return path;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) return path;
        const auto target = readLink(path);
        if (!target || target->empty()) return std::nullopt;
        if (target->front() == '/') {
            path = *target;
        } else {
            const std::string directory = splitPath(path).directory;
            path = (directory == "/" ? directory : directory + '/') + *target;
        }
    }
    return std::nullopt;
}

std::optional<PathParts> fileInFolder(const std::string& name) {
    if (name.empty() || holdsNul(name)) return std::nullopt;
    const auto path = resolveLinks(name);
    if (!path) return std::nullopt;
    PathParts parts = splitPath(*path);
    if (parts.base.empty() || parts.base == "." || parts.base == "..") return std::nullopt;
    return parts;
}

bool makeFolders(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> folderPath(int folder) {
    auto path = readLink("/proc/self/fd/" + std::to_string(folder));
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    return path;
}

}  // namespace veldran
