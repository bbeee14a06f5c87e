#include "core/ChangeStack.h"

namespace veldran {

void ChangeStack::setUp(std::int32_t capacity) {
    entries_.clear();
    entries_.shrink_to_fit();
    capacity_ = capacity;
}

void ChangeStack::push(std::int32_t address, std::uint8_t value) {
    if (capacity_ < 0) return;  // not set up: holds nothing
    if (isFull()) entries_.pop_front();
    entries_.push_back({address, value});
}

JournalEntry ChangeStack::pop() {
    JournalEntry e = entries_.back();
    entries_.pop_back();
    return e;
}

}  // namespace veldran
