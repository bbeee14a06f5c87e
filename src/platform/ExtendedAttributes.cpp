// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/ExtendedAttributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>

namespace veldran {

namespace {

// A list or a value may grow between asking its size and reading it: read it again.
constexpr int kAttempts = 100;

}  // namespace

std::optional<std::vector<std::string>> attributeNames(int fd) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            if (errno == ENOTSUP) return std::vector<std::string>{};
            return std::nullopt;
        }
        std::vector<char> list(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
        if (got < 0) {
            if (errno == ERANGE) continue;  // grew since the size was asked
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            names.emplace_back(list.data() + at);
            at += names.back().size() + 1;
        }
        return names;
    }
    return std::nullopt;
}

std::optional<std::vector<Attribute>> readAttributes(int fd) {
    const auto names = attributeNames(fd);
    if (!names) return std::nullopt;
    std::vector<Attribute> attributes;
    for (const auto& name : *names) {
        bool read = false;
        for (int attempt = 0; attempt < kAttempts && !read; ++attempt) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0) return std::nullopt;
            std::vector<char> value(static_cast<std::size_t>(size));
            const ssize_t got =
                size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got < 0) {
                if (errno == ERANGE) continue;
                return std::nullopt;
            }
            value.resize(static_cast<std::size_t>(got));
            attributes.push_back({name, std::move(value)});
            read = true;
        }
        if (!read) return std::nullopt;
    }
    return attributes;
}

bool setAttributes(int fd, const std::vector<Attribute>& attributes) {
    const auto present = attributeNames(fd);
    if (!present) return false;
    for (const auto& name : *present) {
        const bool wanted = std::any_of(attributes.begin(), attributes.end(),
                                        [&name](const Attribute& a) { return a.name == name; });
        if (!wanted && ::fremovexattr(fd, name.c_str()) != 0) return false;
    }
    for (const auto& a : attributes) {
        if (::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0) != 0) {
            return false;
        }
    }
    return true;
}

void putBackMissingAttributes(int fd, const std::vector<Attribute>& attributes) {
    for (const auto& a : attributes) {
        if (::fgetxattr(fd, a.name.c_str(), nullptr, 0) < 0 && errno == ENODATA) {
            (void)::fsetxattr(fd, a.name.c_str(), a.value.data(), a.value.size(), 0);
        }
    }
}

}  // namespace veldran
