// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// One journal of byte changes (undo or redo). Entry 0 is the oldest, entry Top() the newest;
// the journal holds up to Capacity() + 1 entries. Memory follows the entries held, not the
// capacity, and dropping the oldest entry of a full journal is O(1): the entries lie in a ring.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/BulkAllocator.h"

namespace veldran {

struct JournalEntry {
    std::int64_t Address = 0;
    std::uint8_t Value = 0;
    bool operator==(const JournalEntry&) const = default;
};

class ChangeStack {
public:
    // Empties the journal and sets its highest usable index.
    void setUp(std::int32_t capacity);

    // Index of the newest entry; -1 when empty.
    [[nodiscard]] std::int32_t Top() const { return static_cast<std::int32_t>(count_) - 1; }
    [[nodiscard]] std::int32_t Capacity() const { return capacity_; }
    [[nodiscard]] bool isEmpty() const { return count_ == 0; }
    [[nodiscard]] bool isFull() const { return Top() >= capacity_; }

    // Makes room for `pushes` more entries, so that they allocate nothing. Throws
    // std::bad_alloc, with the journal unchanged, when there is no memory for them.
    void reserve(std::size_t pushes);
    // Adds a newest entry; a full journal first drops its oldest one. Throws std::bad_alloc,
    // with the journal unchanged, when it must grow and cannot.
    void push(std::int64_t address, std::uint8_t value) {
        if (capacity_ < 0) return;  // not set up: holds nothing
        if (isFull()) {
            // Drops the oldest entry: its slot becomes the newest.
            ring_[oldest_] = {address, value};
            oldest_ = slot(1);
            return;
        }
        if (count_ == ring_.size()) grow();
        ring_[slot(count_)] = {address, value};
        ++count_;
    }
    // Removes and returns the newest entry. The journal must not be empty.
    JournalEntry pop();
    [[nodiscard]] const JournalEntry& newest() const { return entry(Top()); }
    // Entry i, 0 the oldest.
    [[nodiscard]] const JournalEntry& entry(std::int32_t i) const {
        return ring_[slot(static_cast<std::size_t>(i))];
    }

private:
    [[nodiscard]] std::size_t slot(std::size_t i) const {
        const std::size_t at = oldest_ + i;
        return at < ring_.size() ? at : at - ring_.size();
    }
    [[nodiscard]] std::size_t entryLimit() const { return static_cast<std::size_t>(capacity_) + 1; }
    void growTo(std::size_t slots);
    void grow();

    std::vector<JournalEntry, BulkAllocator<JournalEntry>> ring_;
    std::size_t oldest_ = 0;  // slot of entry 0
    std::size_t count_ = 0;
    std::int32_t capacity_ = -1;
};

}  // namespace veldran
