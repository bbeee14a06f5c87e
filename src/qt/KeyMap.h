// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <Qt>
#include <QtGlobal>

class QKeyEvent;

namespace veldran {

// The Windows virtual-key number of the key that was pressed or released (not of the character
// it typed: Shift+1 is 0x31). `nativeScanCode` is used when `nativeIsEvdevPlus8` says it is an
// X keycode (evdev code + 8, as under xcb and Wayland), for the keys of the main block; letters
// follow the layout as Qt reports them, and keypad keys follow Num Lock. 0 for a key with no
// number.
[[nodiscard]] int virtualKeyFor(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                                bool nativeIsEvdevPlus8);

[[nodiscard]] int virtualKeyFor(const QKeyEvent& event);

}  // namespace veldran
