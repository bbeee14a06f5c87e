// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/DataStock.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

#include "core/DataChange.h"
#include "core/Markers.h"
#include "platform/BulkWork.h"
#include "platform/CodePage932.h"
#include "view/BringIn.h"

namespace veldran {
namespace {

// The selected bytes that lie in the buffer, brought in from a file still loading; empty when
// none do.
std::span<const std::uint8_t> selectedBytes(EditorState& state, Platform& platform) {
    const ByteRange r = selectionRangeInBuffer(state);
    if (r.count == 0) return {};
    bringInShowingBusy(state, platform, r.start + r.count - 1);
    return state.DataBuffer.bytes().subspan(static_cast<std::size_t>(r.start),
                                            static_cast<std::size_t>(r.count));
}

// Units of a long paste's text encoded in one round, side by side, before they are written.
constexpr std::size_t kRoundUnits = std::size_t{16} << 20;

// Writes the Shift_JIS bytes of a text at the cursor, stopping at the end of the buffer: what
// one DataChange per byte leaves. The text is read once, a round of some MiB at a time, in
// pieces side by side (each into a block of its own with two bytes a unit, so that every piece
// has room), and each round is written before the next is read. A round journals only what the
// journal keeps once the whole text is in: the rest of the text gives at least a byte for every
// two units, so a round that more than the journal's length surely follows journals nothing, and
// the last round is cut so that no fewer follow it than that, or none.
void pasteText(EditorState& state, Platform& platform, std::u16string_view text) {
    if (!state.Markers[0].Active || text.empty()) return;
    const std::int64_t c = markerIndex(state, state.Markers[0]);
    if (c < 0 || c > state.LastIndex()) return;
    const CodePage932& codePage = CodePage932::instance();
    const auto room = static_cast<std::size_t>(state.LastIndex() - c + 1);
    // A unit gives at least one byte, a surrogate pair one: more of the text would fall past the
    // end.
    text = text.substr(0, std::min(text.size(), room * 2 + 2));
    const BusyPointer busy(platform.window(), std::min(text.size(), room) >= kBusyWorkBytes);
    const std::int32_t capacity = state.UndoStack.Capacity();
    const std::size_t kept = capacity < 0 ? 0 : static_cast<std::size_t>(capacity) + 1;
    // The journal's room first: a paste that cannot journal writes nothing.
    state.UndoStack.reserve(std::min(kept, room));

    std::vector<BulkBytes> blocks;
    std::size_t written = 0;
    while (!text.empty() && written < room) {
        std::size_t units = std::min(text.size(), kRoundUnits);
        if (text.size() - units < 2 * kept + 2) units = text.size();
        if (units < text.size() && text[units - 1] >= 0xD800 && text[units - 1] <= 0xDBFF) ++units;
        const std::u16string_view round = text.substr(0, units);
        text.remove_prefix(units);

        const std::vector<std::u16string_view> pieces =
            CodePage932::splitAtCharacters(round, bulkPieces(round.size() * sizeof(char16_t)));
        blocks.resize(std::max(blocks.size(), pieces.size()));
        for (std::size_t i = 0; i < pieces.size(); ++i) blocks[i].resize(pieces[i].size() * 2);
        std::vector<std::span<const std::uint8_t>> bytes(pieces.size());
        forEachPiece(pieces.size(), [&](std::size_t i) {
            bytes[i] = std::span(blocks[i]).first(codePage.encodeInto(pieces[i], blocks[i]).bytes);
        });
        std::size_t roundBytes = 0;
        for (const auto piece : bytes) roundBytes += piece.size();
        roundBytes = std::min(roundBytes, room - written);
        // The changes after this round: exactly the room left where the rest surely fills it,
        // else at least one for every two units of the rest, which is more than the journal keeps.
        const std::size_t roomAfter = room - written - roundBytes;
        const std::size_t after = text.empty() ? 0 : std::min(roomAfter, text.size() / 2);

        bringInShowingBusy(state, platform,
                           c + static_cast<std::int64_t>(written + roundBytes) - 1);
        std::size_t left = roundBytes;
        for (const auto piece : bytes) {
            const std::span<const std::uint8_t> part = piece.first(std::min(piece.size(), left));
            left -= part.size();
            written +=
                changeBytes(state, c + static_cast<std::int64_t>(written), part, left + after);
            if (left == 0) break;
        }
    }
}

// A large selection in pieces that convert side by side, and where each piece's conversion goes:
// at[i] is the offset of piece i's result, at.back() the whole result's length.
struct Pieces {
    Pieces(std::span<const std::uint8_t> bytes,
           const std::function<std::size_t(std::span<const std::uint8_t>)>& length)
        : pieces(CodePage932::splitAtCharacters(bytes, bulkPieces(bytes.size()))),
          at(pieces.size() + 1, 0) {
        forEachPiece(pieces.size(), [&](std::size_t i) { at[i + 1] = length(pieces[i]); });
        std::partial_sum(at.begin(), at.end(), at.begin());
    }
    std::vector<std::span<const std::uint8_t>> pieces;
    std::vector<std::size_t> at;
};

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
        const Pieces pieces(bytes, [&](std::span<const std::uint8_t> piece) {
            return codePage.roundTripLength(piece);
        });
        const std::size_t length = pieces.at.back();
        // The threads that fill a fresh block fault its pages in themselves, side by side: a
        // thread that had the kernel populate them ahead would hold the process's map lock,
        // which starting those threads needs, and would keep them waiting.
        const auto fill = [&](std::uint8_t* out) {
            forEachPiece(pieces.pieces.size(), [&](std::size_t i) {
                (void)codePage.roundTripInto(pieces.pieces[i], out + pieces.at[i]);
            });
        };
        // The stock keeps no more than the larger of the selection and its round trip.
        const std::size_t bound = std::max(length, bytes.size());
        if (length <= state.DataStock.capacity() && state.DataStock.capacity() <= bound) {
            // The stock's own block holds it, and is not larger than the copy may keep: filling
            // it needs no allocation, which cannot fail, and no fresh pages, each of which may
            // cost a fault of the machine below.
            state.DataStock.resize(length);
            fill(state.DataStock.data());
        } else {
            BulkBytes stock(length);
            fill(stock.data());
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
        const CodePage932& codePage = CodePage932::instance();
        const Pieces pieces(bytes, [&](std::span<const std::uint8_t> piece) {
            return codePage.decodedLength(piece);
        });
        platform.clipboard().writeText(pieces.at.back(), [&](std::span<char16_t> out) {
            forEachPiece(pieces.pieces.size(), [&](std::size_t i) {
                (void)codePage.decodeInto(pieces.pieces[i], out.data() + pieces.at[i]);
            });
            return pieces.at.back();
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
