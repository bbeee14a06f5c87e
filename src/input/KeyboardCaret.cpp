// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/KeyboardCaret.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/LoadedBytes.h"
#include "core/Markers.h"
#include "input/MouseEntry.h"
#include "platform/TextUnits.h"
#include "settings/MenuItems.h"
#include "view/GridLayout.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

// Where a movement key takes a byte index; nothing for a key that is not one.
std::optional<std::int64_t> moved(const EditorState& state, int key, bool ctrl, std::int64_t from) {
    const std::int64_t cols = state.Cols;
    const std::int64_t rowStart = from - from % cols;
    switch (key) {
        case vk::kLeft:
            return from - 1;
        case vk::kRight:
            return from + 1;
        case vk::kUp:
            return from - cols;
        case vk::kDown:
            return from + cols;
        case vk::kPageUp:
            return from - cols * state.Rows;
        case vk::kPageDown:
            return from + cols * state.Rows;
        case vk::kHome:
            return ctrl ? 0 : rowStart;
        case vk::kEnd:
            return ctrl ? state.LastIndex() : rowStart + cols - 1;
        default:
            return std::nullopt;
    }
}

// A row's whole columns as a screen reader reads them: its characters and the cell each
// starts in. The strip's character beyond them is the next row's.
struct RowCharacters {
    std::int64_t start = 0;
    std::u16string text;
    std::vector<std::int32_t> cells;
};

RowCharacters rowCharacters(EditorState& state, std::int64_t row) {
    RowCharacters r;
    r.start = row * state.Cols;
    // The next row's first byte may be the trail of a pair that starts in the last column.
    bringInThrough(state, std::min<std::int64_t>(r.start + state.Cols, state.LastIndex()));
    rowText(state, r.start, r.text, r.cells);
    while (!r.cells.empty() && r.cells.back() >= state.Cols) {
        r.cells.pop_back();
        r.text.pop_back();
    }
    return r;
}

// The character that covers column `col`.
int characterAt(const RowCharacters& r, std::int64_t col) {
    const auto after = std::upper_bound(r.cells.begin(), r.cells.end(), col);
    return static_cast<int>(after - r.cells.begin()) - 1;
}

// Ctrl+Right and Ctrl+Left: to the start of the next word, or of this word (the one before,
// from its start), where a word is what the grid's text gives a screen reader (a run of
// characters of one kind within a row). From a row's last word the next is the next row's
// first; before a row's first word lies the row above's last.
std::int64_t movedByWord(EditorState& state, std::int64_t from, bool forward) {
    const std::int64_t row = from / state.Cols;
    const RowCharacters here = rowCharacters(state, row);
    const int index = characterAt(here, from % state.Cols);
    if (index < 0) return from;
    const TextSpan word = textUnitSpan(here.text, TextUnit::Word, TextSide::At, index);
    if (forward) {
        if (word.end < static_cast<int>(here.text.size())) return here.start + here.cells[word.end];
        return (row + 1) * state.Cols;
    }
    const std::int64_t wordStart = here.start + here.cells[static_cast<std::size_t>(word.start)];
    if (wordStart < from) return wordStart;
    if (word.start > 0) {
        const TextSpan before = textUnitSpan(here.text, TextUnit::Word, TextSide::Before, index);
        return here.start + here.cells[static_cast<std::size_t>(before.start)];
    }
    if (row == 0) return 0;
    const RowCharacters above = rowCharacters(state, row - 1);
    const int last = static_cast<int>(above.text.size()) - 1;
    const TextSpan lastWord = textUnitSpan(above.text, TextUnit::Word, TextSide::At, last);
    return above.start + above.cells[static_cast<std::size_t>(lastWord.start)];
}

bool opensEntryDialog(int key, int shift) {
    return key == vk::kReturn || key == vk::kMenu || (key == vk::kF10 && shift == kShiftMask);
}

}  // namespace

bool bgWork_KeyDown(EditorState& state, Platform& platform, int KeyCode, int Shift) {
    if (platform.menus().isChecked(MenuId::Option, option_item::kDirectInput)) return false;
    Marker& cursor = state.Markers[0];
    if (opensEntryDialog(KeyCode, Shift)) {
        const std::int64_t p = markerIndex(state, cursor);
        if (cursor.Active && p >= 0 && p <= state.LastIndex()) {
            openEntryDialog(state, platform, p);
        }
        return false;
    }
    const bool extend = (Shift & kShiftMask) != 0;
    const bool ctrl = (Shift & kCtrlMask) != 0;
    if (!cursor.Active) {
        // Without a cursor a movement key acts as if the cursor stood on the first byte shown,
        // so that the first key moves as every later one does (and a screen reader hears it).
        const std::int64_t topLeft =
            std::clamp<std::int64_t>(state.TopRow * state.Cols, 0, state.LastIndex());
        if (!moved(state, KeyCode, ctrl, topLeft)) return false;
        moveMarkerTo(state, 0, topLeft);
        cursor.Active = true;
        state.Markers[1].Active = false;
    }
    const int which = extend ? 1 : 0;
    const Marker& from = which == 1 && state.Markers[1].Active ? state.Markers[1] : cursor;
    const std::int64_t start = markerIndex(state, from);
    const bool byWord = ctrl && (KeyCode == vk::kLeft || KeyCode == vk::kRight);
    const std::optional<std::int64_t> to =
        byWord ? movedByWord(state, std::clamp<std::int64_t>(start, 0, state.LastIndex()),
                             KeyCode == vk::kRight)
               : moved(state, KeyCode, ctrl, start);
    if (!to) return false;
    const std::int64_t target = std::clamp<std::int64_t>(*to, 0, state.LastIndex());
    moveMarkerTo(state, which, target);
    state.Markers[static_cast<std::size_t>(which)].Active = true;
    if (!bringRowIntoView(state, platform, target / state.Cols)) GraphChange(state, platform);
    return true;
}

}  // namespace veldran
