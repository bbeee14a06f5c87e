// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/DataStock.h"

#include <algorithm>
#include <bit>
#include <span>

#include "core/DataChange.h"
#include "core/LoadedBytes.h"
#include "core/Markers.h"
#include "platform/CodePage932.h"

namespace veldran {
namespace {

// The selected bytes that lie in the buffer, brought in from a file still loading; empty when
// none do.
std::span<const std::uint8_t> selectedBytes(EditorState& state) {
    const ByteRange r = selectionRangeInBuffer(state);
    if (r.count == 0) return {};
    bringInThrough(state, r.start + r.count - 1);
    return state.DataBuffer.bytes().subspan(static_cast<std::size_t>(r.start),
                                            static_cast<std::size_t>(r.count));
}

// Writes the Shift_JIS bytes of a text of `count` units at the cursor, stopping at the end of
// the buffer. The journal gets its room first, so that nothing is written if it cannot.
template <class UnitAt>
void pasteUnits(EditorState& state, std::size_t count, UnitAt&& unit) {
    if (!state.Markers[0].Active || count == 0) return;
    const std::int64_t c = markerIndex(state, state.Markers[0]);
    if (c < 0 || c > state.LastIndex) return;
    const std::int64_t room = static_cast<std::int64_t>(state.LastIndex) - c + 1;
    // A unit gives at most two bytes.
    state.UndoStack.reserve(static_cast<std::size_t>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(room), std::uint64_t{count} * 2)));
    std::int64_t a = c;
    CodePage932::instance().encodeEach(count, unit, [&](std::uint8_t b) {
        DataChange(state, static_cast<std::int32_t>(a), b);
        return ++a <= state.LastIndex;
    });
}

}  // namespace

void copyToStock(EditorState& state) {
    if (!state.Markers[1].Active) return;
    const std::span<const std::uint8_t> bytes = selectedBytes(state);
    if (!bytes.empty()) {
        // A byte gives at most one unit. Built whole before the old stock goes, so that a
        // failed allocation leaves everything as it was.
        BulkBytes stock(bytes.size() * 2);
        auto* units = reinterpret_cast<char16_t*>(stock.data());
        const std::size_t count = CodePage932::instance().decodeInto(bytes, units);
        if constexpr (std::endian::native == std::endian::big) {
            for (std::size_t i = 0; i < count; ++i)
                units[i] = static_cast<char16_t>(units[i] << 8 | units[i] >> 8);
        }
        stock.resize(count * 2);  // a shrink keeps the block: no copy
        state.DataStock = std::move(stock);
    }
    hideSelectionEnd(state);
}

void copyToClipboard(EditorState& state, Platform& platform) {
    if (!state.Markers[1].Active) return;
    const std::span<const std::uint8_t> bytes = selectedBytes(state);
    if (!bytes.empty()) {
        platform.clipboard().writeText(bytes.size(), [&](std::span<char16_t> out) {
            return CodePage932::instance().decodeInto(bytes, out.data());
        });
    }
    hideSelectionEnd(state);
}

void pasteFromStock(EditorState& state) {
    const BulkBytes& stock = state.DataStock;
    pasteUnits(state, stock.size() / 2, [&stock](std::size_t i) {
        return static_cast<char16_t>(stock[2 * i] | stock[2 * i + 1] << 8);
    });
}

void pasteFromClipboard(EditorState& state, Platform& platform) {
    platform.clipboard().readText([&](std::u16string_view text) {
        pasteUnits(state, text.size(), [text](std::size_t i) { return text[i]; });
    });
}

}  // namespace veldran
