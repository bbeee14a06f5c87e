// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/DataStock.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

#include "core/DataChange.h"
#include "core/Markers.h"
#include "platform/CodePage932.h"
#include "platform/PageFaulter.h"
#include "view/BringIn.h"

namespace veldran {
namespace {

// Bytes converted at a time on their way into the buffer: small enough to stay in the cache.
constexpr std::size_t kPieceBytes = std::size_t{64} << 10;

// The selected bytes that lie in the buffer, brought in from a file still loading; empty when
// none do.
std::span<const std::uint8_t> selectedBytes(EditorState& state, Platform& platform) {
    const ByteRange r = selectionRangeInBuffer(state);
    if (r.count == 0) return {};
    bringInShowingBusy(state, platform, r.start + r.count - 1);
    return state.DataBuffer.bytes().subspan(static_cast<std::size_t>(r.start),
                                            static_cast<std::size_t>(r.count));
}

// Writes the Shift_JIS bytes of a text at the cursor, stopping at the end of the buffer: what
// one DataChange per byte leaves, written a piece at a time. The number of bytes is counted
// first, so that each piece journals only what the journal keeps once the whole text is in.
void pasteText(EditorState& state, Platform& platform, std::u16string_view text) {
    if (!state.Markers[0].Active || text.empty()) return;
    const std::int64_t c = markerIndex(state, state.Markers[0]);
    if (c < 0 || c > state.LastIndex()) return;
    const CodePage932& codePage = CodePage932::instance();
    const std::size_t room = static_cast<std::size_t>(state.LastIndex() - c + 1);
    const std::size_t total = codePage.encodedLength(text, room);
    const BusyPointer busy(platform.window(), total >= kBusyWorkBytes);
    // The journal's room first: a paste that cannot journal writes nothing.
    state.UndoStack.reserve(total);
    if (total > 0) bringInShowingBusy(state, platform, c + static_cast<std::int64_t>(total) - 1);

    std::vector<std::uint8_t> piece(kPieceBytes);
    std::size_t written = 0;
    while (written < total) {
        const CodePage932::EncodedPiece step = codePage.encodeInto(text, piece);
        if (step.units == 0) break;  // cannot happen while the count holds
        text.remove_prefix(step.units);
        const std::size_t bytes = std::min(step.bytes, total - written);
        written +=
            changeBytes(state, c + static_cast<std::int64_t>(written),
                        std::span<const std::uint8_t>(piece).first(bytes), total - written - bytes);
    }
}

}  // namespace

void copyToStock(EditorState& state, Platform& platform) {
    if (!state.Markers[1].Active) return;
    const BusyPointer busy(platform.window(), selectionRangeInBuffer(state).count >=
                                                  static_cast<std::int64_t>(kBusyWorkBytes));
    const std::span<const std::uint8_t> bytes = selectedBytes(state, platform);
    if (!bytes.empty()) {
        // The stock keeps the bytes that the selection's text turns back into, which is all a
        // paste needs of it. Built whole before the old stock goes, so that a failed
        // allocation leaves everything as it was.
        const CodePage932& codePage = CodePage932::instance();
        const std::size_t length = codePage.roundTripLength(bytes);
        // The stock keeps no more than the larger of the selection and its round trip.
        const std::size_t bound = std::max(length, bytes.size());
        if (length <= state.DataStock.capacity() && state.DataStock.capacity() <= bound) {
            // The stock's own block holds it, and is not larger than the copy may keep: filling
            // it needs no allocation, which cannot fail, and no fresh pages, each of which may
            // cost a fault of the machine below.
            state.DataStock.resize(length);
            (void)codePage.roundTripInto(bytes, state.DataStock.data());
        } else {
            BulkBytes stock(length);
            {
                const PageFaulter ahead(stock);  // the fresh block's pages, ahead of the filling
                (void)codePage.roundTripInto(bytes, stock.data());
            }
            state.DataStock = std::move(stock);
        }
    }
    hideSelectionEnd(state);
}

void copyToClipboard(EditorState& state, Platform& platform) {
    if (!state.Markers[1].Active) return;
    const BusyPointer busy(platform.window(), selectionRangeInBuffer(state).count >=
                                                  static_cast<std::int64_t>(kBusyWorkBytes));
    const std::span<const std::uint8_t> bytes = selectedBytes(state, platform);
    if (!bytes.empty()) {
        platform.clipboard().writeText(bytes.size(), [&](std::span<char16_t> out) {
            return CodePage932::instance().decodeInto(bytes, out.data());
        });
    }
    hideSelectionEnd(state);
}

void pasteFromStock(EditorState& state, Platform& platform) {
    if (!state.Markers[0].Active || state.DataStock.empty()) return;
    const std::int64_t c = markerIndex(state, state.Markers[0]);
    if (c < 0 || c > state.LastIndex()) return;
    const std::int64_t room = state.LastIndex() - c + 1;
    const std::int64_t count = std::min<std::int64_t>(room, std::ssize(state.DataStock));
    const BusyPointer busy(platform.window(), count >= static_cast<std::int64_t>(kBusyWorkBytes));
    bringInShowingBusy(state, platform, c + count - 1);
    (void)changeBytes(state, c, state.DataStock);
}

void pasteFromClipboard(EditorState& state, Platform& platform) {
    platform.clipboard().readText(
        [&](std::u16string_view text) { pasteText(state, platform, text); });
}

}  // namespace veldran
