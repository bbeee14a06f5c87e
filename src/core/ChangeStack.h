#pragma once
// One journal of byte changes (undo or redo). Entry 0 is the oldest, entry Top() the newest;
// the journal holds up to Capacity() + 1 entries. Memory follows the entries held, not the
// capacity, and dropping the oldest entry of a full journal is O(1).

#include <cstdint>
#include <deque>

namespace veldran {

struct JournalEntry {
    std::int32_t Address = 0;
    std::uint8_t Value = 0;
    bool operator==(const JournalEntry&) const = default;
};

class ChangeStack {
public:
    // Empties the journal and sets its highest usable index.
    void setUp(std::int32_t capacity);

    // Index of the newest entry; -1 when empty.
    [[nodiscard]] std::int32_t Top() const {
        return static_cast<std::int32_t>(entries_.size()) - 1;
    }
    [[nodiscard]] std::int32_t Capacity() const { return capacity_; }
    [[nodiscard]] bool isEmpty() const { return entries_.empty(); }
    [[nodiscard]] bool isFull() const { return Top() >= capacity_; }

    // Adds a newest entry; a full journal first drops its oldest one.
    void push(std::int32_t address, std::uint8_t value);
    // Removes and returns the newest entry. The journal must not be empty.
    JournalEntry pop();
    [[nodiscard]] const JournalEntry& newest() const { return entries_.back(); }
    // Entry i, 0 the oldest.
    [[nodiscard]] const JournalEntry& entry(std::int32_t i) const { return entries_[i]; }

private:
    std::deque<JournalEntry> entries_;
    std::int32_t capacity_ = -1;
};

}  // namespace veldran
