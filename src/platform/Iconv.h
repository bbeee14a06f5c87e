// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One glibc iconv conversion, for building the code page's tables and for checking against.

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veldran {

class Iconv {
public:
    Iconv(const char* to, const char* from);
    ~Iconv();
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // False when glibc has no such conversion (its gconv modules missing, say): iconv_open then
    // gives (iconv_t)-1.
    [[nodiscard]] bool ok() const { return reinterpret_cast<std::intptr_t>(cd_) != -1; }

    // All of `in` converted into `out`: the number of bytes written, or nothing when iconv
    // refuses any part of it or `out` is too small.
    [[nodiscard]] std::optional<std::size_t> convertInto(std::string_view in, std::span<char> out);
    // The same into a string of its own.
    [[nodiscard]] std::optional<std::string> convert(std::string_view in);

private:
    iconv_t cd_;
};

}  // namespace veldran
