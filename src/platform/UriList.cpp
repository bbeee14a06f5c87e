// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/UriList.h"

#include <optional>

#include "platform/AsciiText.h"

namespace veldran {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecoded(std::string_view s) {
    std::string bytes;
    bytes.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int high = hexValue(s[i + 1]);
            const int low = hexValue(s[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(s[i]);
    }
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    return bytes;
}

// file:///path, file://localhost/path and the authority-less file:/path.
std::optional<std::string> localPath(std::string_view uri) {
    if (!startsWithIgnoringAsciiCase(uri, "file:")) return std::nullopt;
    std::string_view rest = uri.substr(5);
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && !equalsIgnoringAsciiCase(host, "localhost")) return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    // Producers escape '?' and '#' in names; a raw one starts a query or fragment.
    rest = rest.substr(0, rest.find_first_of("?#"));
    return percentDecoded(rest);
}

}  // namespace

std::vector<std::string> localFilesFromUriList(std::string_view uriList) {
    std::vector<std::string> files;
    while (!uriList.empty()) {
        const std::size_t end = uriList.find('\n');
        const std::string_view line = trimmed(uriList.substr(0, end));
        uriList = end == std::string_view::npos ? std::string_view() : uriList.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (auto path = localPath(line)) files.push_back(std::move(*path));
    }
    return files;
}

}  // namespace veldran
