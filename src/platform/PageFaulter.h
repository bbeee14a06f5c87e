// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Has the kernel back the pages of a fresh block ahead of whoever fills it, on threads of its
// own. A fresh page costs microseconds to fault in, more than copying its bytes, and faults on
// several threads overlap: a block filled behind this is filled at the speed of memory. The
// threads write nothing: a page faulted in keeps its bytes (zero, for a fresh one).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace veldran {

class PageFaulter {
public:
    static constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();

    // A block of fewer bytes is left to its filler: the threads would cost more than the
    // faults they spare.
    static constexpr std::size_t kLeastBytes = std::size_t{4} << 20;

    explicit PageFaulter(std::span<std::uint8_t> block);
    // Stops the threads and waits for them.
    ~PageFaulter();
    PageFaulter(const PageFaulter&) = delete;
    PageFaulter& operator=(const PageFaulter&) = delete;

    // Bytes from the block's start whose pages are backed; kAll once all are, or where the
    // kernel cannot do it (the filler's own writes then fault the pages in).
    [[nodiscard]] std::int64_t faulted() const;

    static constexpr std::size_t kThreads = 2;

private:
    void faultSteps(std::size_t which);

    const std::span<std::uint8_t> block_;
    mutable std::mutex mutex_;
    // The threads take turns over steps of the block: the start of the next step each has not
    // finished, as an offset into the block; kAll once it is through.
    std::int64_t next_[kThreads] = {};
    bool off_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace veldran
