// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Paths.h"

#include <unistd.h>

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

}  // namespace veldran
