// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/ChangeStack.h"

#include <algorithm>

namespace veldran {

namespace {
constexpr std::size_t kFirstSlots = 64;
}  // namespace

void ChangeStack::setUp(std::int32_t capacity) {
    ring_ = {};
    oldest_ = 0;
    count_ = 0;
    capacity_ = capacity;
}

void ChangeStack::growTo(std::size_t slots) {
    decltype(ring_) grown;
    grown.reserve(slots);
    for (std::size_t i = 0; i < count_; ++i) grown.push_back(ring_[slot(i)]);
    grown.resize(slots);
    ring_ = std::move(grown);
    oldest_ = 0;
}

void ChangeStack::reserve(std::size_t pushes) {
    if (capacity_ < 0) return;
    const std::size_t wanted = std::min(entryLimit(), count_ + std::min(pushes, entryLimit()));
    if (wanted > ring_.size()) growTo(wanted);
}

void ChangeStack::grow() {
    growTo(std::min(entryLimit(), std::max(kFirstSlots, ring_.size() * 2)));
}

JournalEntry ChangeStack::pop() {
    const JournalEntry e = newest();
    --count_;
    return e;
}

}  // namespace veldran
