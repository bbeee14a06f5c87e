// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/RangeSet.h"

#include <algorithm>
#include <iterator>

namespace veldran {

void RangeSet::add(std::int64_t start, std::int64_t count) {
    if (count < 1) return;
    std::int64_t end = start + count;
    // The first range that could touch [start, end): the last one starting at or before start.
    auto at = ranges_.upper_bound(start);
    if (at != ranges_.begin()) {
        const auto before = std::prev(at);
        if (before->second >= start) {
            if (before->second >= end) return;  // already inside
            at = before;
        }
    }
    // Swallows every range that overlaps or touches the new one.
    while (at != ranges_.end() && at->first <= end) {
        start = std::min(start, at->first);
        end = std::max(end, at->second);
        bytes_ -= at->second - at->first;
        at = ranges_.erase(at);
    }
    ranges_.emplace_hint(at, start, end);
    bytes_ += end - start;
}

void RangeSet::add(const RangeSet& other) {
    if (&other == this) return;
    for (const auto& [start, end] : other.ranges_) add(start, end - start);
}

void RangeSet::clipTo(std::int64_t size) {
    auto at = ranges_.lower_bound(size);
    while (at != ranges_.end()) {
        bytes_ -= at->second - at->first;
        at = ranges_.erase(at);
    }
    if (ranges_.empty()) return;
    auto& last = *std::prev(ranges_.end());
    if (last.second > size) {
        bytes_ -= last.second - size;
        last.second = size;
    }
}

void RangeSet::clear() {
    ranges_.clear();
    bytes_ = 0;
}

bool RangeSet::intersects(std::int64_t start, std::int64_t end) const {
    if (start >= end) return false;
    auto at = ranges_.upper_bound(start);
    if (at != ranges_.begin() && std::prev(at)->second > start) return true;
    return at != ranges_.end() && at->first < end;
}

bool RangeSet::intersects(const RangeSet& other) const {
    // Looks up the ranges of the smaller set in the larger.
    const RangeSet& few = other.ranges_.size() < ranges_.size() ? other : *this;
    const RangeSet& many = &few == this ? other : *this;
    for (const auto& [start, end] : few.ranges_) {
        if (many.intersects(start, end)) return true;
    }
    return false;
}

}  // namespace veldran
