// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <Qt>

namespace veldran {

// The handlers' button and Shift/Ctrl/Alt bit sums (kButtonLeft..., kShiftMask...).
[[nodiscard]] int buttonMaskFor(Qt::MouseButtons buttons);
[[nodiscard]] int shiftMaskFor(Qt::KeyboardModifiers modifiers);

}  // namespace veldran
