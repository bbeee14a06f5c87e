// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Brings the pages of a fresh block of zeros into memory ahead of whoever fills it, on threads of
// its own. A fresh page costs microseconds to fault in, more than copying its bytes, and faults
// on several threads overlap: a block filled behind this is filled at the speed of memory.
//
// The threads write a zero into the first byte of each page, which faults it in under the lock of
// its own mapping only, so the filler claims each part of the block before it reads or writes
// it, and they keep out of what it claimed. They do not ask the kernel to populate the pages:
// that holds the process's map lock, shared, and threads asking in turn keep out, for several
// milliseconds at a time, every thread that maps memory (a thread's start, a large allocation,
// the window's thread growing its heap). The block must stay where it is until the faulter has
// gone.

#include <array>
#include <condition_variable>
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

    // A block of fewer bytes is left to its filler: the threads would cost more than the
    // faults they spare.
    static constexpr std::size_t kLeastBytes = std::size_t{4} << 20;

    // Where no thread can start, the filler faults its pages in itself; std::bad_alloc comes
    // through.
    explicit PageFaulter(std::span<std::uint8_t> block);
    // Stops the threads and waits for them: at most the touching of one step each.
    ~PageFaulter() = default;
    PageFaulter(const PageFaulter&) = delete;
    PageFaulter& operator=(const PageFaulter&) = delete;

    // Bytes from the block's start whose pages are in memory; kAll once all are, or where a
    // thread could not start (the filler's own writes then fault the pages in).
    [[nodiscard]] std::int64_t faulted() const EXCLUDES(mutex_);

    // The block's first `end` bytes are the filler's from now on. No page there is touched any
    // more; a touch in flight there is waited for (a step of a few MiB at most).
    void claim(std::int64_t end) EXCLUDES(mutex_);

    static constexpr std::size_t kThreads = 4;

private:
    void faultSteps(std::size_t which, const std::stop_token& stop) EXCLUDES(mutex_);
    // Touches the pages of the block from offset `from` (a page's start, or 0) to `to`.
    void touch(std::size_t from, std::size_t to) const;

    const std::span<std::uint8_t> block_;
    mutable Mutex mutex_;
    std::condition_variable touched_;
    // The threads take turns over steps of the block: the start of the next step each has not
    // finished, as an offset into the block; kAll once it is through.
    std::array<std::int64_t, kThreads> next_ GUARDED_BY(mutex_){};
    // Where each thread's touching in flight begins (kAll for none), and what the filler has
    // claimed.
    std::array<std::int64_t, kThreads> touching_ GUARDED_BY(mutex_){kAll, kAll, kAll, kAll};
    std::int64_t claimed_ GUARDED_BY(mutex_) = 0;
    bool off_ GUARDED_BY(mutex_) = false;
    std::array<HelperThread, kThreads> threads_;  // last: started once the rest exists
};

}  // namespace veldran
