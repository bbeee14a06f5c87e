// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/DirectInput.h"

#include "core/DataChange.h"
#include "core/Markers.h"
#include "settings/MenuItems.h"
#include "view/RowRendering.h"

namespace veldran {

void bgWork_KeyUp(EditorState& state, Platform& platform, int KeyCode, int) {
    if (platform.menus().isChecked(MenuId::Option, option_item::kDirectInput)) {
        kbdInput(state, platform, static_cast<std::int16_t>(KeyCode));
    }
}

void Vscroll_KeyUp(EditorState& state, Platform& platform, int KeyCode, int) {
    if (platform.menus().isChecked(MenuId::Option, option_item::kKana)) {
        kbdInput(state, platform, static_cast<std::int16_t>(KeyCode));
    }
}

void kbdInput(EditorState& state, Platform& platform, std::int16_t KeyCode) {
    if (!state.Markers[0].Active) return;
    const std::int64_t p = markerIndex(state, state.Markers[0]);
    if (p < 0 || p > state.LastIndex()) return;
    DataChange(state, p, static_cast<std::uint8_t>(KeyCode & 0xFF));
    advanceCursor(state);
    GraphChange(state, platform);
}

}  // namespace veldran
