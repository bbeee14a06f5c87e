// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A set of byte ranges [start, end), kept coalesced: ranges that overlap or touch become one, so
// the same byte written a thousand times is one byte of one range.

#include <cstdint>
#include <map>

namespace veldran {

struct Interval {
    std::int64_t start = 0;
    std::int64_t end = 0;  // one past the last byte
    [[nodiscard]] std::int64_t length() const { return end - start; }
    bool operator==(const Interval&) const = default;
};

class RangeSet {
public:
    // Adds [start, start + count); nothing for a count below 1.
    void add(std::int64_t start, std::int64_t count);
    void add(const RangeSet& other);
    // Drops every byte from `size` on.
    void clipTo(std::int64_t size);
    void clear();

    [[nodiscard]] bool empty() const { return ranges_.empty(); }
    [[nodiscard]] std::int64_t rangeCount() const {
        return static_cast<std::int64_t>(ranges_.size());
    }
    [[nodiscard]] std::int64_t byteCount() const { return bytes_; }
    // Whether any byte of [start, end) is in the set.
    [[nodiscard]] bool intersects(std::int64_t start, std::int64_t end) const;
    [[nodiscard]] bool intersects(const RangeSet& other) const;

    class Iterator {
    public:
        using Base = std::map<std::int64_t, std::int64_t>::const_iterator;
        explicit Iterator(Base at) : at_(at) {}
        Interval operator*() const { return {at_->first, at_->second}; }
        Iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const Iterator&) const = default;

    private:
        Base at_;
    };
    [[nodiscard]] Iterator begin() const { return Iterator(ranges_.begin()); }
    [[nodiscard]] Iterator end() const { return Iterator(ranges_.end()); }

    bool operator==(const RangeSet&) const = default;

private:
    std::map<std::int64_t, std::int64_t> ranges_;  // start -> end, disjoint and not touching
    std::int64_t bytes_ = 0;
};

}  // namespace veldran
