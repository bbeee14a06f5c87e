// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/KeyMap.h"

#include <linux/input-event-codes.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <span>
#include <utility>

#include "platform/VirtualKeys.h"

namespace veldran {

namespace {

// One key and its virtual-key number.
struct KeyNumber {
    int key;
    int vk;
};

[[nodiscard]] int lookUp(std::span<const KeyNumber> table, int key) {
    for (const KeyNumber& k : table) {
        if (k.key == key) return k.vk;
    }
    return 0;
}

// The keypad's keys other than its digits; the decimal key whichever mark the layout gives it.
constexpr KeyNumber kKeypad[] = {
    {Qt::Key_Asterisk, vk::kMultiply}, {Qt::Key_Plus, vk::kAdd},
    {Qt::Key_Minus, vk::kSubtract},    {Qt::Key_Period, vk::kDecimal},
    {Qt::Key_Comma, vk::kDecimal},     {Qt::Key_Slash, vk::kDivide},
    {Qt::Key_Enter, vk::kReturn},
};

int keypadKey(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::kNumpad0 + (qtKey - Qt::Key_0);
    return lookUp(kKeypad, qtKey);
}

// The letter keys of the main block, row by row as they lie on a US keyboard.
constexpr std::pair<int, char> kLetterRows[][10] = {
    {{KEY_Q, 'Q'},
     {KEY_W, 'W'},
     {KEY_E, 'E'},
     {KEY_R, 'R'},
     {KEY_T, 'T'},
     {KEY_Y, 'Y'},
     {KEY_U, 'U'},
     {KEY_I, 'I'},
     {KEY_O, 'O'},
     {KEY_P, 'P'}},
    {{KEY_A, 'A'},
     {KEY_S, 'S'},
     {KEY_D, 'D'},
     {KEY_F, 'F'},
     {KEY_G, 'G'},
     {KEY_H, 'H'},
     {KEY_J, 'J'},
     {KEY_K, 'K'},
     {KEY_L, 'L'},
     {0, 0}},
    {{KEY_Z, 'Z'},
     {KEY_X, 'X'},
     {KEY_C, 'C'},
     {KEY_V, 'V'},
     {KEY_B, 'B'},
     {KEY_N, 'N'},
     {KEY_M, 'M'},
     {0, 0},
     {0, 0},
     {0, 0}},
};

// The other keys of the main block by their evdev code.
constexpr KeyNumber kEvdevKeys[] = {
    {KEY_0, vk::kDigit0},
    {KEY_ESC, vk::kEscape},
    {KEY_MINUS, vk::kMinus},
    {KEY_EQUAL, vk::kEquals},
    {KEY_BACKSPACE, vk::kBack},
    {KEY_TAB, vk::kTab},
    {KEY_LEFTBRACE, vk::kOpenBracket},
    {KEY_RIGHTBRACE, vk::kCloseBracket},
    {KEY_ENTER, vk::kReturn},
    {KEY_LEFTCTRL, vk::kControl},
    {KEY_RIGHTCTRL, vk::kControl},
    {KEY_SEMICOLON, vk::kSemicolon},
    {KEY_APOSTROPHE, vk::kQuote},
    {KEY_GRAVE, vk::kBackquote},
    {KEY_LEFTSHIFT, vk::kShift},
    {KEY_RIGHTSHIFT, vk::kShift},
    {KEY_BACKSLASH, vk::kBackslash},
    {KEY_COMMA, vk::kComma},
    {KEY_DOT, vk::kPeriod},
    {KEY_SLASH, vk::kSlash},
    {KEY_LEFTALT, vk::kAlt},
    {KEY_RIGHTALT, vk::kAlt},
    {KEY_SPACE, vk::kSpace},
    {KEY_CAPSLOCK, vk::kCapsLock},
    {KEY_NUMLOCK, vk::kNumLock},
    {KEY_SCROLLLOCK, vk::kScrollLock},
    {KEY_102ND, vk::kKey102},
    {KEY_F11, vk::kF11},
    {KEY_F12, vk::kF12},
    {KEY_RO, vk::kKey102},
    {KEY_HENKAN, vk::kConvert},
    {KEY_MUHENKAN, vk::kNonConvert},
    {KEY_SYSRQ, vk::kPrintScreen},
    {KEY_HOME, vk::kHome},
    {KEY_UP, vk::kUp},
    {KEY_PAGEUP, vk::kPageUp},
    {KEY_LEFT, vk::kLeft},
    {KEY_RIGHT, vk::kRight},
    {KEY_END, vk::kEnd},
    {KEY_DOWN, vk::kDown},
    {KEY_PAGEDOWN, vk::kPageDown},
    {KEY_INSERT, vk::kInsert},
    {KEY_DELETE, vk::kDelete},
    {KEY_PAUSE, vk::kPause},
    {KEY_YEN, vk::kBackslash},
    {KEY_LEFTMETA, vk::kWindows},
    {KEY_RIGHTMETA, vk::kWindows},
    {KEY_COMPOSE, vk::kMenu},
};

// Keys of the main block by position; the keypad is left to Qt, which knows the Num Lock state.
int evdevKey(quint32 code) {
    if (code >= KEY_1 && code <= KEY_9) return vk::kDigit0 + 1 + static_cast<int>(code - KEY_1);
    if (code >= KEY_F1 && code <= KEY_F10) return vk::kF1 + static_cast<int>(code - KEY_F1);
    for (const auto& row : kLetterRows) {
        for (const auto& [key, letter] : row) {
            if (letter != 0 && static_cast<quint32>(key) == code) return letter;
        }
    }
    return lookUp(kEvdevKeys, static_cast<int>(code));
}

// Qt's keys that are not letters, digits or F keys; shifted US symbols map back to the key that
// types them.
constexpr KeyNumber kQtKeys[] = {
    {Qt::Key_Shift, vk::kShift},
    {Qt::Key_Control, vk::kControl},
    {Qt::Key_Alt, vk::kAlt},
    {Qt::Key_AltGr, vk::kAlt},
    {Qt::Key_Meta, vk::kWindows},
    {Qt::Key_Super_L, vk::kWindows},
    {Qt::Key_Super_R, vk::kWindows},
    {Qt::Key_Menu, vk::kMenu},
    {Qt::Key_Left, vk::kLeft},
    {Qt::Key_Up, vk::kUp},
    {Qt::Key_Right, vk::kRight},
    {Qt::Key_Down, vk::kDown},
    {Qt::Key_Return, vk::kReturn},
    {Qt::Key_Enter, vk::kReturn},
    {Qt::Key_Space, vk::kSpace},
    {Qt::Key_Backspace, vk::kBack},
    {Qt::Key_Tab, vk::kTab},
    {Qt::Key_Backtab, vk::kTab},
    {Qt::Key_Escape, vk::kEscape},
    {Qt::Key_Insert, vk::kInsert},
    {Qt::Key_Delete, vk::kDelete},
    {Qt::Key_Home, vk::kHome},
    {Qt::Key_End, vk::kEnd},
    {Qt::Key_PageUp, vk::kPageUp},
    {Qt::Key_PageDown, vk::kPageDown},
    {Qt::Key_CapsLock, vk::kCapsLock},
    {Qt::Key_NumLock, vk::kNumLock},
    {Qt::Key_ScrollLock, vk::kScrollLock},
    {Qt::Key_Pause, vk::kPause},
    {Qt::Key_Print, vk::kPrintScreen},
    {Qt::Key_SysReq, vk::kPrintScreen},
    {Qt::Key_Clear, vk::kClear},
    {Qt::Key_Help, vk::kHelp},
    {Qt::Key_Henkan, vk::kConvert},
    {Qt::Key_Muhenkan, vk::kNonConvert},
    {Qt::Key_Exclam, vk::kDigit0 + 1},
    {Qt::Key_At, vk::kDigit0 + 2},
    {Qt::Key_NumberSign, vk::kDigit0 + 3},
    {Qt::Key_Dollar, vk::kDigit0 + 4},
    {Qt::Key_Percent, vk::kDigit0 + 5},
    {Qt::Key_AsciiCircum, vk::kDigit0 + 6},
    {Qt::Key_Ampersand, vk::kDigit0 + 7},
    {Qt::Key_Asterisk, vk::kDigit0 + 8},
    {Qt::Key_ParenLeft, vk::kDigit0 + 9},
    {Qt::Key_ParenRight, vk::kDigit0},
    {Qt::Key_Semicolon, vk::kSemicolon},
    {Qt::Key_Colon, vk::kSemicolon},
    {Qt::Key_Equal, vk::kEquals},
    {Qt::Key_Plus, vk::kEquals},
    {Qt::Key_Comma, vk::kComma},
    {Qt::Key_Less, vk::kComma},
    {Qt::Key_Minus, vk::kMinus},
    {Qt::Key_Underscore, vk::kMinus},
    {Qt::Key_Period, vk::kPeriod},
    {Qt::Key_Greater, vk::kPeriod},
    {Qt::Key_Slash, vk::kSlash},
    {Qt::Key_Question, vk::kSlash},
    {Qt::Key_QuoteLeft, vk::kBackquote},
    {Qt::Key_AsciiTilde, vk::kBackquote},
    {Qt::Key_BracketLeft, vk::kOpenBracket},
    {Qt::Key_BraceLeft, vk::kOpenBracket},
    {Qt::Key_Backslash, vk::kBackslash},
    {Qt::Key_Bar, vk::kBackslash},
    {Qt::Key_yen, vk::kBackslash},
    {Qt::Key_BracketRight, vk::kCloseBracket},
    {Qt::Key_BraceRight, vk::kCloseBracket},
    {Qt::Key_Apostrophe, vk::kQuote},
    {Qt::Key_QuoteDbl, vk::kQuote},
};

int qtKeyTable(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::kDigit0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::kF1 + (qtKey - Qt::Key_F1);
    return lookUp(kQtKeys, qtKey);
}

bool platformGivesEvdevPlus8() {
    static const bool evdev = [] {
        const QString name = QGuiApplication::platformName();
        return name == QLatin1String("xcb") || name.startsWith(QLatin1String("wayland"));
    }();
    return evdev;
}

}  // namespace

int virtualKeyFor(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                  bool nativeIsEvdevPlus8) {
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey;
    if (modifiers & Qt::KeypadModifier) {
        if (const int vk = keypadKey(qtKey)) return vk;
    }
    if (nativeIsEvdevPlus8 && nativeScanCode >= 8) {
        if (const int vk = evdevKey(nativeScanCode - 8)) return vk;
    }
    return qtKeyTable(qtKey);
}

int virtualKeyFor(const QKeyEvent& event) {
    return virtualKeyFor(event.key(), event.modifiers(), event.nativeScanCode(),
                         platformGivesEvdevPlus8());
}

}  // namespace veldran
