// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/ByteBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace veldran {

namespace {

// Large blocks come straight from the operating system as zero pages; asking for huge pages
// there spares the loader hundreds of thousands of page faults as it fills a big file in. The
// kernel may decline; nothing depends on it.
void preferHugePages(std::uint8_t* block, std::size_t size) {
    constexpr std::size_t kWorthIt = std::size_t{8} << 20;
    if (size < kWorthIt) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) / page * page;
    if (end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

bool ByteBuffer::recreate(std::size_t size) {
    auto* block = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (block == nullptr) return false;
    preferHugePages(block, size);
    data_.reset(block);
    size_ = size;
    return true;
}

bool ByteBuffer::resize(std::size_t size) {
    if (size == size_) return true;
    if (size > size_ && size - size_ > size_) {
        // Growing to more than twice the size: a fresh zero block spares touching the new pages.
        auto* block = static_cast<std::uint8_t*>(std::calloc(size, 1));
        if (block == nullptr) return false;
        if (size_ != 0) std::memcpy(block, data_.get(), size_);
        data_.reset(block);
        size_ = size;
        return true;
    }
    auto* block = static_cast<std::uint8_t*>(std::realloc(data_.get(), size == 0 ? 1 : size));
    if (block == nullptr) return false;  // the old block is still ours, untouched
    (void)data_.release();               // realloc took it over
    if (size > size_) std::memset(block + size_, 0, size - size_);
    data_.reset(block);
    size_ = size;
    return true;
}

}  // namespace veldran
