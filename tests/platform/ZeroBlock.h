// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A block of zero pages fresh from the operating system, as a large buffer is, and which of its
// pages are in memory.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veldran {

// A block of zero pages from the operating system, as a large document buffer is.
struct ZeroBlock {
    explicit ZeroBlock(std::size_t bytes)
        : size(bytes),
          data(static_cast<std::uint8_t*>(::mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~ZeroBlock() { ::munmap(data, size); }
    ZeroBlock(const ZeroBlock&) = delete;
    ZeroBlock& operator=(const ZeroBlock&) = delete;
    // The number of pages of [from, from + count) that are in memory.
    [[nodiscard]] std::size_t residentPages(std::size_t from, std::size_t count) const {
        const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> in((count + page - 1) / page);
        if (::mincore(data + from, count, in.data()) != 0) return 0;
        std::size_t resident = 0;
        for (unsigned char c : in) resident += c & 1;
        return resident;
    }
    std::size_t size;
    std::uint8_t* data;
};

}  // namespace veldran
