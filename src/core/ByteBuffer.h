// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The document's bytes: one contiguous block. A new block comes zero-filled from calloc, so the
// operating system hands out zero pages and a 1 GiB buffer costs nothing until it is written.
// Plain pages, not huge ones: a huge page can make the kernel compact memory first, for a time
// that depends on the machine's state; the loader has the pages faulted in ahead instead.
//
// While a load writes into the block (its page faulter on threads of its own), the block must
// not move: the load holds a pin, and while one is held resize() and recreate() refuse.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <utility>

namespace veldran {

class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept
        : data_(std::move(other.data_)),
          size_(std::exchange(other.size_, 0)),
          pin_(std::move(other.pin_)) {}
    // Not over a pinned buffer: the load that pins it ends first.
    ByteBuffer& operator=(ByteBuffer&& other) noexcept {
        assert(!pinned());
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        pin_ = std::move(other.pin_);
        return *this;
    }
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    // Replaces the contents with `size` zero bytes. On failure, or while pinned, nothing
    // changes.
    [[nodiscard]] bool recreate(std::size_t size);
    // Changes the size, keeping the bytes up to the smaller size; added bytes are zero.
    // On failure, or while pinned, nothing changes.
    [[nodiscard]] bool resize(std::size_t size);

    // Keeps the block where it is, at its size, for as long as it is held (and moves with the
    // buffer). Throws std::bad_alloc.
    using Pin = std::shared_ptr<const void>;
    [[nodiscard]] Pin pin();
    [[nodiscard]] bool pinned() const { return !pin_.expired(); }

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] std::uint8_t* data() { return data_.get(); }
    [[nodiscard]] const std::uint8_t* data() const { return data_.get(); }
    [[nodiscard]] std::uint8_t& operator[](std::size_t i) { return data_.get()[i]; }
    [[nodiscard]] std::uint8_t operator[](std::size_t i) const { return data_.get()[i]; }
    [[nodiscard]] std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
    std::weak_ptr<const void> pin_;
};

}  // namespace veldran
