// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/KeyboardCaret.h"

#include <algorithm>
#include <optional>

#include "core/Markers.h"
#include "input/MouseEntry.h"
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
    const std::optional<std::int64_t> to = moved(state, KeyCode, ctrl, markerIndex(state, from));
    if (!to) return false;
    const std::int64_t target = std::clamp<std::int64_t>(*to, 0, state.LastIndex());
    moveMarkerTo(state, which, target);
    state.Markers[static_cast<std::size_t>(which)].Active = true;
    if (!bringRowIntoView(state, platform, target / state.Cols)) GraphChange(state, platform);
    return true;
}

}  // namespace veldran
