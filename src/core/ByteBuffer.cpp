// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/ByteBuffer.h"

#include <cstring>

namespace veldran {

bool ByteBuffer::recreate(std::size_t size) {
    if (pinned()) return false;
    auto* block = static_cast<std::uint8_t*>(std::calloc(size == 0 ? 1 : size, 1));
    if (block == nullptr) return false;
    data_.reset(block);
    size_ = size;
    return true;
}

bool ByteBuffer::resize(std::size_t size) {
    if (size == size_) return true;
    if (pinned()) return false;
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

ByteBuffer::Pin ByteBuffer::pin() {
    if (Pin held = pin_.lock()) return held;
    Pin fresh = std::make_shared<char>();
    pin_ = fresh;
    return fresh;
}

}  // namespace veldran
