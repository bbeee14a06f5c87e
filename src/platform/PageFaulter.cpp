// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/PageFaulter.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <system_error>

namespace veldran {

namespace {

// Pages are faulted in this many bytes at a time, between looks at whether to stop.
constexpr std::size_t kStep = std::size_t{2} << 20;

#ifndef MADV_POPULATE_WRITE
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif

}  // namespace

PageFaulter::PageFaulter(std::span<std::uint8_t> block) : block_(block) {
    if (block_.size() < kLeastBytes) {
        off_ = true;
        return;
    }
    try {
        for (std::size_t i = 0; i < kThreads; ++i)
            threads_.emplace_back([this, i] { faultSteps(i); });
    } catch (const std::system_error&) {
        const std::lock_guard lock(mutex_);
        off_ = true;
    }
}

PageFaulter::~PageFaulter() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    for (std::thread& thread : threads_) thread.join();
}

void PageFaulter::faultSteps(std::size_t which) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Steps are counted from the page holding the block's first byte; that page may hold bytes
    // before it, which faulting the page in leaves as they are. Offsets are from that page.
    const std::size_t lead = reinterpret_cast<std::uintptr_t>(block_.data()) % page;
    std::uint8_t* const pageStart = block_.data() - lead;
    const std::size_t end = lead + block_.size();
    for (std::size_t at = which * kStep; at < end; at += kThreads * kStep) {
        {
            const std::lock_guard lock(mutex_);
            if (stopping_) return;
            next_[which] = static_cast<std::int64_t>(std::max(at, lead) - lead);
        }
        const std::size_t stepEnd = std::min(at + kStep, end);
        if (::madvise(pageStart + at, stepEnd - at, MADV_POPULATE_WRITE) != 0) {
            // A kernel without it, or no memory now.
            const std::lock_guard lock(mutex_);
            off_ = true;
            return;
        }
    }
    const std::lock_guard lock(mutex_);
    next_[which] = kAll;
}

std::int64_t PageFaulter::faulted() const {
    const std::lock_guard lock(mutex_);
    if (off_) return kAll;
    return *std::min_element(std::begin(next_), std::end(next_));
}

}  // namespace veldran
