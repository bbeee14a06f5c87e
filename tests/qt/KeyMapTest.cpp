// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include "qt/KeyMap.h"

namespace veldran {
namespace {

TEST(KeyMap, KeysMapToVirtualKeyNumbersOfTheKeyNotTheCharacter) {
    struct Case {
        const char* name;
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        quint32 scanCode;
        bool evdev;
        int expected;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    const Case cases[] = {
        {"A", Qt::Key_A, none, 0, false, 0x41},
        {"Shift+A", Qt::Key_A, shift, 0, false, 0x41},
        {"Z", Qt::Key_Z, none, 0, false, 0x5A},
        {"1", Qt::Key_1, none, 0, false, 0x31},
        {"Shift+1 as !", Qt::Key_Exclam, shift, 0, false, 0x31},
        {"Shift+2 as @", Qt::Key_At, shift, 0, false, 0x32},
        {"Shift+0 as )", Qt::Key_ParenRight, shift, 0, false, 0x30},
        {"Shift", Qt::Key_Shift, shift, 0, false, 0x10},
        {"Control", Qt::Key_Control, Qt::ControlModifier, 0, false, 0x11},
        {"Alt", Qt::Key_Alt, Qt::AltModifier, 0, false, 0x12},
        {"AltGr", Qt::Key_AltGr, none, 0, false, 0x12},
        {"F1", Qt::Key_F1, none, 0, false, 0x70},
        {"F3", Qt::Key_F3, none, 0, false, 0x72},
        {"F12", Qt::Key_F12, none, 0, false, 0x7B},
        {"Left", Qt::Key_Left, none, 0, false, 0x25},
        {"Down", Qt::Key_Down, none, 0, false, 0x28},
        {"Return", Qt::Key_Return, none, 0, false, 0x0D},
        {"Backtab", Qt::Key_Backtab, shift, 0, false, 0x09},
        {"PageDown", Qt::Key_PageDown, none, 0, false, 0x22},
        {"Insert", Qt::Key_Insert, none, 0, false, 0x2D},
        {"Meta", Qt::Key_Meta, none, 0, false, 0x5B},
        {"Print", Qt::Key_Print, none, 0, false, 0x2C},
        {";", Qt::Key_Semicolon, none, 0, false, 0xBA},
        {"Shift+; as :", Qt::Key_Colon, shift, 0, false, 0xBA},
        {"Shift+= as +", Qt::Key_Plus, shift, 0, false, 0xBB},
        {"Shift+' as \"", Qt::Key_QuoteDbl, shift, 0, false, 0xDE},
        {"Shift+` as ~", Qt::Key_AsciiTilde, shift, 0, false, 0xC0},
        {"Shift+\\ as |", Qt::Key_Bar, shift, 0, false, 0xDC},
        {"keypad 5", Qt::Key_5, keypad, 0, false, 0x65},
        {"keypad 0", Qt::Key_0, keypad, 0, false, 0x60},
        {"keypad *", Qt::Key_Asterisk, keypad, 0, false, 0x6A},
        {"keypad -", Qt::Key_Minus, keypad, 0, false, 0x6D},
        {"keypad .", Qt::Key_Period, keypad, 0, false, 0x6E},
        {"keypad /", Qt::Key_Slash, keypad, 0, false, 0x6F},
        {"keypad Enter", Qt::Key_Enter, keypad, 0, false, 0x0D},
        {"keypad Home, Num Lock off", Qt::Key_Home, keypad, KEY_KP7 + 8, true, 0x24},
        {"keypad 7, Num Lock on", Qt::Key_7, keypad, KEY_KP7 + 8, true, 0x67},
        {"main-block * is Shift+8", Qt::Key_Asterisk, shift, 0, false, 0x38},
        {"evdev 1 with Shift", Qt::Key_Exclam, shift, KEY_1 + 8, true, 0x31},
        {"evdev key of ; on a layout typing o-umlaut", Qt::Key_Odiaeresis, none, KEY_SEMICOLON + 8,
         true, 0xBA},
        {"evdev Cyrillic letter by position", 0x0444, none, KEY_A + 8, true, 0x41},
        {"letters follow the layout, not the position", Qt::Key_A, none, KEY_Q + 8, true, 0x41},
        {"scan code ignored where it is not evdev", Qt::Key_Exclam, shift, KEY_2 + 8, false, 0x31},
        {"unknown key", Qt::Key_LaunchMail, none, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(virtualKeyFor(c.qtKey, c.modifiers, c.scanCode, c.evdev), c.expected);
    }
}

}  // namespace
}  // namespace veldran
