// SPDX-License-Identifier: GPL-3.0-or-later

// Arbitrary bytes as the settings file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ProfileString.h"
#include "platform/Utf.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string scratchDir;
std::string scratchName;

void removeScratch() {
    ::unlink(scratchName.c_str());
    ::rmdir(scratchDir.c_str());
}

const std::string& scratchFile() {
    if (scratchName.empty()) {
        scratchDir = "/tmp/veldran-fuzz-ini-XXXXXX";
        if (::mkdtemp(scratchDir.data()) == nullptr) std::abort();
        scratchName = scratchDir + "/settings.ini";
        std::atexit(removeScratch);
    }
    return scratchName;
}

void checkResult(const std::string& result) {
    check(veldran::isValidUtf8(result));
    std::size_t codePoints = 0;
    for (char c : result) codePoints += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    check(codePoints <= veldran::kMaxProfileValueLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& file = scratchFile();
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    static const char* const kQueries[][2] = {
        {"Main", "Font"}, {"S", "k"}, {"", ""}, {"", "k"}, {"[", "="}, {"日本", "文字"},
    };
    for (const auto& query : kQueries) {
        checkResult(veldran::getPrivateProfileString(query[0], query[1], "DEF", file));
    }

    // A section and a key taken from the input itself, so that the fuzzer can find matches.
    const std::string_view input(reinterpret_cast<const char*>(data), size < 16 ? size : 16);
    const std::size_t half = input.size() / 2;
    checkResult(veldran::getPrivateProfileString(input.substr(0, half), input.substr(half),
                                                 std::string(300, 'd'), file));
    return 0;
}
