// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/HexTyping.h"

#include <optional>

#include "core/DataChange.h"
#include "core/LoadedBytes.h"
#include "core/Markers.h"
#include "input/KeyboardCaret.h"
#include "platform/VirtualKeys.h"
#include "settings/MenuItems.h"
#include "view/GridLayout.h"
#include "view/HexRendering.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

// The digit a key types: with Shift a digit key gives its punctuation, a letter key its capital.
std::optional<int> hexDigitOf(int key, int shift) {
    if ((shift & (kCtrlMask | kAltMask)) != 0) return std::nullopt;
    if (key >= vk::kDigit0 && key <= vk::kDigit0 + 9 && (shift & kShiftMask) == 0)
        return key - vk::kDigit0;
    if (key >= vk::kLetterA && key <= vk::kLetterA + 5) return key - vk::kLetterA + 10;
    if (key >= vk::kNumpad0 && key <= vk::kNumpad0 + 9) return key - vk::kNumpad0;
    return std::nullopt;
}

// A key pressed on its way to another (Shift before a capital): it leaves a held digit held.
bool onlyModifies(int key) {
    return key == vk::kShift || key == vk::kControl || key == vk::kAlt || key == vk::kCapsLock ||
           key == vk::kNumLock || key == vk::kScrollLock || key == vk::kWindows;
}

void clearNibble(EditorState& state) {
    state.HexNibbleAt = -1;
    state.HexPending = -1;
}

// The view follows the cursor, as it does for a movement key.
void follow(EditorState& state, Platform& platform) {
    const std::int64_t at = markerIndex(state, state.Markers[0]);
    if (!bringRowIntoView(state, platform, at / state.Cols)) GraphChange(state, platform);
}

void typeDigit(EditorState& state, Platform& platform, int digit) {
    Marker& cursor = state.Markers[0];
    if (!cursor.Active) {
        // Without a cursor the digit goes to the first byte shown, which a movement key
        // without a cursor acts from.
        moveMarkerTo(state, 0, state.TopRow * state.Cols);
        cursor.Active = true;
        clearNibble(state);
    }
    const std::int64_t p = markerIndex(state, cursor);
    // A cursor past the last byte (typed past it, or after a shorter load) writes nothing.
    if (p < 0 || p > state.LastIndex()) {
        follow(state, platform);
        return;
    }
    if (caretNibble(state) == 0) {
        state.HexNibbleAt = p;
        state.HexPending = digit;
    } else {
        bringInThrough(state, p);
        const std::uint8_t old = state.DataBuffer[static_cast<std::size_t>(p)];
        const int high = state.HexPending >= 0 ? state.HexPending : old >> 4;
        clearNibble(state);
        DataChange(state, p, static_cast<std::uint8_t>(high << 4 | digit));
        advanceCursor(state);
    }
    follow(state, platform);
}

void backOneNibble(EditorState& state, Platform& platform) {
    const Marker& cursor = state.Markers[0];
    if (!cursor.Active) return;
    const std::int64_t p = markerIndex(state, cursor);
    if (caretNibble(state) == 1) {
        clearNibble(state);
    } else if (p > 0) {
        moveMarkerTo(state, 0, p - 1);
        state.HexNibbleAt = p - 1;
        state.HexPending = -1;
    }
    follow(state, platform);
}

}  // namespace

bool bgHex_KeyDown(EditorState& state, Platform& platform, int KeyCode, int Shift) {
    if (platform.menus().isChecked(MenuId::Option, option_item::kDirectInput)) return false;
    if (const std::optional<int> digit = hexDigitOf(KeyCode, Shift)) {
        typeDigit(state, platform, *digit);
        return true;
    }
    if (KeyCode == vk::kBack && (Shift & (kCtrlMask | kAltMask)) == 0) {
        backOneNibble(state, platform);
        return state.Markers[0].Active;
    }
    if (onlyModifies(KeyCode)) return false;
    if (settleNibble(state)) GraphChange(state, platform);
    return bgWork_KeyDown(state, platform, KeyCode, Shift);
}

bool settleNibble(EditorState& state) {
    if (caretNibble(state) == 0) {
        clearNibble(state);
        return false;
    }
    const std::int64_t p = state.HexNibbleAt;
    const int high = state.HexPending;
    clearNibble(state);
    if (high >= 0 && p <= state.LastIndex()) {
        bringInThrough(state, p);
        const std::uint8_t old = state.DataBuffer[static_cast<std::size_t>(p)];
        DataChange(state, p, static_cast<std::uint8_t>(high << 4 | (old & 0xF)));
    }
    return true;
}

}  // namespace veldran
