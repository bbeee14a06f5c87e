// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Has the kernel back the pages of a fresh block ahead of whoever fills it, on threads of its
// own. A fresh page costs microseconds to fault in, more than copying its bytes, and faults on
// several threads overlap: a block filled behind this is filled at the speed of memory. The
// threads touch the block's pages only through the kernel (madvise), so the bytes stay as they
// are (zero, for a fresh block), and their own progress under the faulter's lock. The block
// must stay where it is until the faulter has gone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <stop_token>

#include "platform/HelperThread.h"
#include "platform/ThreadSafety.h"

namespace veldran {

class PageFaulter {
public:
    static constexpr std::int64_t kAll = std::numeric_limits<std::int64_t>::max();

    // A block of a few MiB or less is left to its filler. Where no thread can start, the filler
    // faults its pages in itself; std::bad_alloc comes through.
    explicit PageFaulter(std::span<std::uint8_t> block);
    // Stops the threads and waits for them: at most the faulting of one step each.
    ~PageFaulter() = default;
    PageFaulter(const PageFaulter&) = delete;
    PageFaulter& operator=(const PageFaulter&) = delete;

    // Bytes from the block's start whose pages are backed; kAll once all are, or where the
    // kernel cannot do it (the filler's own writes then fault the pages in).
    [[nodiscard]] std::int64_t faulted() const EXCLUDES(mutex_);

    static constexpr std::size_t kThreads = 2;

private:
    void faultSteps(std::size_t which, const std::stop_token& stop) EXCLUDES(mutex_);

    const std::span<std::uint8_t> block_;
    mutable Mutex mutex_;
    // The threads take turns over steps of the block: the start of the next step each has not
    // finished, as an offset into the block; kAll once it is through.
    std::array<std::int64_t, kThreads> next_ GUARDED_BY(mutex_){};
    bool off_ GUARDED_BY(mutex_) = false;
    std::array<HelperThread, kThreads> threads_;  // last: started once the rest exists
};

}  // namespace veldran
