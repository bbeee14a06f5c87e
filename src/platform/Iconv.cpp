// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/Iconv.h"

namespace veldran {

Iconv::Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}

Iconv::~Iconv() {
    if (ok()) iconv_close(cd_);
}

std::optional<std::size_t> Iconv::convertInto(std::string_view in, std::span<char> out) {
    if (!ok()) return std::nullopt;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());  // iconv takes char** but does not write there
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        inLeft != 0) {
        return std::nullopt;
    }
    return out.size() - outLeft;
}

std::optional<std::string> Iconv::convert(std::string_view in) {
    // No conversion iconv offers gives more than four bytes for one.
    std::string out(in.size() * 4 + 16, '\0');
    const std::optional<std::size_t> written = convertInto(in, out);
    if (!written) return std::nullopt;
    out.resize(*written);
    return out;
}

}  // namespace veldran
