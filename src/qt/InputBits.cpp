// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/InputBits.h"

#include "platform/Platform.h"

namespace veldran {

int buttonMaskFor(Qt::MouseButtons buttons) {
    int mask = 0;
    if (buttons & Qt::LeftButton) mask |= kButtonLeft;
    if (buttons & Qt::RightButton) mask |= kButtonRight;
    if (buttons & Qt::MiddleButton) mask |= kButtonMiddle;
    return mask;
}

int shiftMaskFor(Qt::KeyboardModifiers modifiers) {
    int mask = 0;
    if (modifiers & Qt::ShiftModifier) mask |= kShiftMask;
    if (modifiers & Qt::ControlModifier) mask |= kCtrlMask;
    if (modifiers & Qt::AltModifier) mask |= kAltMask;
    return mask;
}

}  // namespace veldran
