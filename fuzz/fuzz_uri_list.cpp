// SPDX-License-Identifier: GPL-3.0-or-later

// Arbitrary bytes as the text/uri-list of a drop: every name taken is an absolute local path
// without a NUL, and no line gives more than one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/UriList.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view list(reinterpret_cast<const char*>(data), size);
    const auto files = veldran::localFilesFromUriList(list);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')) + 1;
    if (files.size() > lines) __builtin_trap();
    for (const auto& name : files) {
        if (name.empty() || name.front() != '/') __builtin_trap();
        if (name.find('\0') != std::string::npos) __builtin_trap();
        if (name.size() > size) __builtin_trap();
    }
    return 0;
}
