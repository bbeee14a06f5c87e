// SPDX-License-Identifier: GPL-3.0-or-later

// A record of unsaved changes as the state folder may hold it after a crash, a power cut or
// another program's hand: any bytes. Reading it must never trust a length it has not checked;
// what it gives must be a document that a buffer can take: pieces ascending, apart, inside the
// size and inside the record, and a document built from them of exactly that size.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/RecordFormat.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string scratchFile;

void removeScratch() {
    ::unlink(scratchFile.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (scratchFile.empty()) {
        std::string pattern = "/tmp/veldran-fuzz-record-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) std::abort();
        ::close(fd);
        scratchFile = pattern;
        std::atexit(removeScratch);
    }
    std::FILE* out = std::fopen(scratchFile.c_str(), "wb");
    if (out == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);

    const int fd = ::open(scratchFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::abort();
    const auto contents = veldran::readRecord(fd);
    if (contents) {
        const auto fileLength = static_cast<std::int64_t>(size);
        check(contents->length <= fileLength && contents->size >= 1);
        check(contents->zeroFrom >= 0 && contents->zeroFrom <= contents->base.file.size &&
              contents->zeroFrom <= contents->size);
        std::int64_t previousEnd = 0;
        for (const veldran::RecordPiece& p : contents->pieces) {
            check(p.start >= previousEnd && p.end > p.start && p.end <= contents->size);
            check(p.offset >= 0 && p.offset + (p.end - p.start) <= contents->length);
            previousEnd = p.end;
        }
        // Built on a base of the size it names, where that is small enough to make here.
        if (contents->size <= (1 << 20) && contents->base.file.size <= (1 << 20)) {
            std::vector<std::uint8_t> base(static_cast<std::size_t>(contents->base.file.size), 1);
            check(veldran::buildDocument(fd, *contents, base));
            check(static_cast<std::int64_t>(base.size()) == contents->size);
        }
    }
    ::close(fd);
    return 0;
}
