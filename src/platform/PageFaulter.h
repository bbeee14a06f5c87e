// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Has the kernel back the pages of a fresh block ahead of whoever fills it, on threads of its
// own. A fresh page costs microseconds to fault in, more than copying its bytes, and faults on
// several threads overlap: a block filled behind this is filled at the speed of memory.
//
// Two ways. Populate asks the kernel for the pages and writes nothing, so that the block may be
// filled at the same time; but the kernel holds the process's map lock for it, shared, and two
// threads asking in turn keep out, for several milliseconds at a time, every thread that maps
// memory (a thread's start, a large allocation, the window's thread growing its heap). Touch
// writes a zero into the first byte of each page, which is faulted in under the lock of its own
// mapping only: for a block of zeros whose filler claims each part before it reads or writes it.

#include <algorithm>
#include <condition_variable>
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

    enum class Way { Populate, Touch };

    explicit PageFaulter(std::span<std::uint8_t> block, Way way = Way::Populate);
    // Stops the threads and waits for them.
    ~PageFaulter();
    PageFaulter(const PageFaulter&) = delete;
    PageFaulter& operator=(const PageFaulter&) = delete;

    // Bytes from the block's start whose pages are backed; kAll once all are, or where the
    // kernel cannot do it (the filler's own writes then fault the pages in).
    [[nodiscard]] std::int64_t faulted() const;

    // Touch: the block's first `end` bytes are the filler's from now on. No page there is
    // touched any more; a touch in flight there is waited for (a step of a few MiB at most).
    void claim(std::int64_t end);

    // Touching faults a page in more slowly than populating does, and keeps no other thread
    // out: it takes more threads.
    static constexpr std::size_t kPopulatingThreads = 2, kTouchingThreads = 4;

private:
    void faultSteps(std::size_t which);
    // Touches the pages of the block from offset `from` (a page's start, or 0) to `to`.
    void touch(std::size_t from, std::size_t to) const;

    static constexpr std::size_t kMostThreads = std::max(kPopulatingThreads, kTouchingThreads);

    const std::span<std::uint8_t> block_;
    const Way way_;
    const std::size_t threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable touched_;
    // The threads take turns over steps of the block: the start of the next step each has not
    // finished, as an offset into the block; kAll once it is through.
    std::int64_t next_[kMostThreads] = {};  // kAll for a thread that is not there
    // Touch: where each thread's touching in flight begins (kAll for none), and what the filler
    // has claimed.
    std::int64_t touching_[kMostThreads] = {kAll, kAll, kAll, kAll};
    std::int64_t claimed_ = 0;
    bool off_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace veldran
