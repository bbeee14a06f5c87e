// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// An allocator for blocks that may be hundreds of megabytes (the data stock, a journal with a
// deep undo). It takes them from malloc, so that a failure always arrives as std::bad_alloc,
// also under the sanitizers, whose operator new aborts instead. resize() leaves what it adds
// uninitialised: the callers write it next, and zero-filling a large block costs as much again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace veldran {

template <class T>
struct BulkAllocator {
    static_assert(std::is_trivially_copyable_v<T>);
    using value_type = T;

    BulkAllocator() = default;
    template <class U>
    explicit BulkAllocator(const BulkAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
        void* block = std::malloc(n == 0 ? 1 : n * sizeof(T));
        if (block == nullptr) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { std::free(block); }

    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(at)) U;
        } else {
            ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
        }
    }

    bool operator==(const BulkAllocator&) const = default;
};

using BulkBytes = std::vector<std::uint8_t, BulkAllocator<std::uint8_t>>;

}  // namespace veldran
