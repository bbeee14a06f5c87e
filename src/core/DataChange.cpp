// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/DataChange.h"

#include <algorithm>
#include <cstring>

#include "core/BufferWrites.h"
#include "core/LoadedBytes.h"

namespace veldran {

void DataChange(EditorState& state, std::int64_t DataAddress, std::uint8_t ChangeValue) {
    // Callers keep their indices inside the buffer; one that does not changes nothing.
    if (DataAddress < 0 || DataAddress > state.LastIndex()) return;
    if (state.Loading()) bringInThrough(state, DataAddress);
    const std::uint8_t old = state.DataBuffer[static_cast<std::size_t>(DataAddress)];
    state.UndoStack.push(DataAddress, old);
    state.ValueDelta += static_cast<std::int64_t>(ChangeValue) - old;
    writeBytes(state, DataAddress, 1,
               [&] { state.DataBuffer[static_cast<std::size_t>(DataAddress)] = ChangeValue; });
    noteWritten(state, DataAddress, 1);
}

void noteWritten(EditorState& state, std::int64_t first, std::int64_t count) {
    if (count <= 0) return;
    if (state.WrittenCount == 0) {
        state.WrittenFirst = first;
        state.WrittenCount = count;
        return;
    }
    const std::int64_t end = std::max(state.WrittenFirst + state.WrittenCount, first + count);
    state.WrittenFirst = std::min(state.WrittenFirst, first);
    state.WrittenCount = end - state.WrittenFirst;
}

namespace {

[[nodiscard]] std::uint64_t byteSum(const std::uint8_t* bytes, std::size_t count) {
    // Partial sums of 32 bits cannot overflow within a block of 2^24 bytes, and let the
    // compiler add many bytes at once.
    constexpr std::size_t kBlock = std::size_t{1} << 24;
    std::uint64_t total = 0;
    for (std::size_t at = 0; at < count; at += kBlock) {
        const std::size_t end = std::min(count, at + kBlock);
        std::uint32_t part = 0;
        for (std::size_t i = at; i < end; ++i) part += bytes[i];
        total += part;
    }
    return total;
}

}  // namespace

std::size_t changeBytes(EditorState& state, std::int64_t first, std::span<const std::uint8_t> bytes,
                        std::size_t followedBy) {
    if (first < 0 || first > state.LastIndex() || bytes.empty()) return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(bytes.size()), state.LastIndex() - first + 1));
    if (state.Loading()) bringInThrough(state, first + static_cast<std::int64_t>(count) - 1);
    // A full journal drops its oldest entry at each push, so of a run longer than the journal
    // only the last Capacity + 1 changes would be left: the earlier ones need not be pushed.
    const std::int32_t capacity = state.UndoStack.Capacity();
    const std::size_t kept = capacity < 0 ? 0 : static_cast<std::size_t>(capacity) + 1;
    const std::size_t journaled = kept > followedBy ? std::min(count, kept - followedBy) : 0;
    state.UndoStack.reserve(journaled);

    std::uint8_t* target = state.DataBuffer.data() + first;
    for (std::size_t i = count - journaled; i < count; ++i) {
        state.UndoStack.push(first + static_cast<std::int64_t>(i), target[i]);
    }
    state.ValueDelta += static_cast<std::int64_t>(byteSum(bytes.data(), count)) -
                        static_cast<std::int64_t>(byteSum(target, count));
    writeBytes(state, first, static_cast<std::int64_t>(count),
               [&] { std::memmove(target, bytes.data(), count); });
    noteWritten(state, first, static_cast<std::int64_t>(count));
    return count;
}

}  // namespace veldran
