// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/PageFaulter.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

namespace veldran {

namespace {

// Pages are faulted in this many bytes at a time, between looks at whether to stop.
constexpr std::size_t kStep = std::size_t{2} << 20;

}  // namespace

PageFaulter::PageFaulter(std::span<std::uint8_t> block) : block_(block) {
    if (block_.size() < kLeastBytes) {
        const MutexLock lock(mutex_);
        off_ = true;
        return;
    }
    try {
        for (std::size_t i = 0; i < kThreads; ++i) {
            threads_[i] = HelperThread(
                "veldran-fault", [this, i](const std::stop_token& stop) { faultSteps(i, stop); });
        }
    } catch (const std::system_error&) {
        // A thread that did start goes on; the steps of the one that did not are the filler's.
        const MutexLock lock(mutex_);
        off_ = true;
    }
}

void PageFaulter::faultSteps(std::size_t which, const std::stop_token& stop) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // Steps are counted from the page holding the block's first byte; that page may hold bytes
    // before it, which touching the block's first byte leaves as they are. Offsets are from that
    // page.
    const std::size_t lead = reinterpret_cast<std::uintptr_t>(block_.data()) % page;
    const std::size_t end = lead + block_.size();
    for (std::size_t at = which * kStep; at < end; at += kThreads * kStep) {
        if (stop.stop_requested()) return;
        const std::size_t stepEnd = std::min(at + kStep, end);
        std::size_t from = std::max(at, lead) - lead;  // into the block
        {
            const MutexLock lock(mutex_);
            next_[which] = static_cast<std::int64_t>(from);
            // What the filler has claimed is its own, and so is the rest of the page where its
            // claim ends: touching starts at the next page.
            if (claimed_ > 0) {
                const std::size_t claimedEnd = static_cast<std::size_t>(claimed_) + lead;
                if (claimedEnd >= stepEnd) continue;
                from = std::max(at, (claimedEnd + page - 1) / page * page) - lead;
            }
            touching_[which] = static_cast<std::int64_t>(from);
        }
        touch(from, stepEnd - lead);
        {
            const MutexLock lock(mutex_);
            touching_[which] = kAll;
        }
        touched_.notify_all();
    }
    const MutexLock lock(mutex_);
    next_[which] = kAll;
}

void PageFaulter::touch(std::size_t from, std::size_t to) const {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // A volatile store, so that writing what the byte holds is not left out.
    volatile std::uint8_t* const bytes = block_.data();
    for (std::size_t at = from; at < to;) {
        bytes[at] = 0;
        at = (reinterpret_cast<std::uintptr_t>(block_.data()) + at) / page * page + page -
             reinterpret_cast<std::uintptr_t>(block_.data());
    }
}

void PageFaulter::claim(std::int64_t end) {
    MutexLock lock(mutex_);
    claimed_ = std::max(claimed_, end);
    const std::int64_t claimed = claimed_;
    while (std::any_of(touching_.begin(), touching_.end(),
                       [claimed](std::int64_t from) { return from < claimed; })) {
        lock.wait(touched_);
    }
}

std::int64_t PageFaulter::faulted() const {
    const MutexLock lock(mutex_);
    if (off_) return kAll;
    return *std::min_element(next_.begin(), next_.end());
}

}  // namespace veldran
