// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/KeyMap.h"

#include <linux/input-event-codes.h>

#include <QGuiApplication>
#include <QKeyEvent>

#include "platform/VirtualKeys.h"

namespace veldran {

namespace {

int keypadKey(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::kNumpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
        case Qt::Key_Asterisk:
            return vk::kMultiply;
        case Qt::Key_Plus:
            return vk::kAdd;
        case Qt::Key_Minus:
            return vk::kSubtract;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return vk::kDecimal;  // the decimal key, whichever mark the layout gives it
        case Qt::Key_Slash:
            return vk::kDivide;
        case Qt::Key_Enter:
            return vk::kReturn;
        default:
            return 0;
    }
}

// Keys of the main block by position; the keypad is left to Qt, which knows the Num Lock state.
int evdevKey(quint32 code) {
    if (code >= KEY_1 && code <= KEY_9) return vk::kDigit0 + 1 + static_cast<int>(code - KEY_1);
    if (code >= KEY_F1 && code <= KEY_F10) return vk::kF1 + static_cast<int>(code - KEY_F1);
    switch (code) {
        case KEY_0:
            return vk::kDigit0;
        case KEY_ESC:
            return vk::kEscape;
        case KEY_MINUS:
            return vk::kMinus;
        case KEY_EQUAL:
            return vk::kEquals;
        case KEY_BACKSPACE:
            return vk::kBack;
        case KEY_TAB:
            return vk::kTab;
        case KEY_Q:
            return 'Q';
        case KEY_W:
            return 'W';
        case KEY_E:
            return 'E';
        case KEY_R:
            return 'R';
        case KEY_T:
            return 'T';
        case KEY_Y:
            return 'Y';
        case KEY_U:
            return 'U';
        case KEY_I:
            return 'I';
        case KEY_O:
            return 'O';
        case KEY_P:
            return 'P';
        case KEY_LEFTBRACE:
            return vk::kOpenBracket;
        case KEY_RIGHTBRACE:
            return vk::kCloseBracket;
        case KEY_ENTER:
            return vk::kReturn;
        case KEY_LEFTCTRL:
        case KEY_RIGHTCTRL:
            return vk::kControl;
        case KEY_A:
            return 'A';
        case KEY_S:
            return 'S';
        case KEY_D:
            return 'D';
        case KEY_F:
            return 'F';
        case KEY_G:
            return 'G';
        case KEY_H:
            return 'H';
        case KEY_J:
            return 'J';
        case KEY_K:
            return 'K';
        case KEY_L:
            return 'L';
        case KEY_SEMICOLON:
            return vk::kSemicolon;
        case KEY_APOSTROPHE:
            return vk::kQuote;
        case KEY_GRAVE:
            return vk::kBackquote;
        case KEY_LEFTSHIFT:
        case KEY_RIGHTSHIFT:
            return vk::kShift;
        case KEY_BACKSLASH:
            return vk::kBackslash;
        case KEY_Z:
            return 'Z';
        case KEY_X:
            return 'X';
        case KEY_C:
            return 'C';
        case KEY_V:
            return 'V';
        case KEY_B:
            return 'B';
        case KEY_N:
            return 'N';
        case KEY_M:
            return 'M';
        case KEY_COMMA:
            return vk::kComma;
        case KEY_DOT:
            return vk::kPeriod;
        case KEY_SLASH:
            return vk::kSlash;
        case KEY_LEFTALT:
        case KEY_RIGHTALT:
            return vk::kAlt;
        case KEY_SPACE:
            return vk::kSpace;
        case KEY_CAPSLOCK:
            return vk::kCapsLock;
        case KEY_NUMLOCK:
            return vk::kNumLock;
        case KEY_SCROLLLOCK:
            return vk::kScrollLock;
        case KEY_102ND:
            return vk::kKey102;
        case KEY_F11:
            return vk::kF11;
        case KEY_F12:
            return vk::kF12;
        case KEY_RO:
            return vk::kKey102;
        case KEY_HENKAN:
            return vk::kConvert;
        case KEY_MUHENKAN:
            return vk::kNonConvert;
        case KEY_SYSRQ:
            return vk::kPrintScreen;
        case KEY_HOME:
            return vk::kHome;
        case KEY_UP:
            return vk::kUp;
        case KEY_PAGEUP:
            return vk::kPageUp;
        case KEY_LEFT:
            return vk::kLeft;
        case KEY_RIGHT:
            return vk::kRight;
        case KEY_END:
            return vk::kEnd;
        case KEY_DOWN:
            return vk::kDown;
        case KEY_PAGEDOWN:
            return vk::kPageDown;
        case KEY_INSERT:
            return vk::kInsert;
        case KEY_DELETE:
            return vk::kDelete;
        case KEY_PAUSE:
            return vk::kPause;
        case KEY_YEN:
            return vk::kBackslash;
        case KEY_LEFTMETA:
        case KEY_RIGHTMETA:
            return vk::kWindows;
        case KEY_COMPOSE:
            return vk::kMenu;
        default:
            return 0;
    }
}

// Shifted US symbols map back to the key that types them.
int qtKeyTable(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return vk::kDigit0 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return vk::kF1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Shift:
            return vk::kShift;
        case Qt::Key_Control:
            return vk::kControl;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return vk::kAlt;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return vk::kWindows;
        case Qt::Key_Menu:
            return vk::kMenu;
        case Qt::Key_Left:
            return vk::kLeft;
        case Qt::Key_Up:
            return vk::kUp;
        case Qt::Key_Right:
            return vk::kRight;
        case Qt::Key_Down:
            return vk::kDown;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return vk::kReturn;
        case Qt::Key_Space:
            return vk::kSpace;
        case Qt::Key_Backspace:
            return vk::kBack;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return vk::kTab;
        case Qt::Key_Escape:
            return vk::kEscape;
        case Qt::Key_Insert:
            return vk::kInsert;
        case Qt::Key_Delete:
            return vk::kDelete;
        case Qt::Key_Home:
            return vk::kHome;
        case Qt::Key_End:
            return vk::kEnd;
        case Qt::Key_PageUp:
            return vk::kPageUp;
        case Qt::Key_PageDown:
            return vk::kPageDown;
        case Qt::Key_CapsLock:
            return vk::kCapsLock;
        case Qt::Key_NumLock:
            return vk::kNumLock;
        case Qt::Key_ScrollLock:
            return vk::kScrollLock;
        case Qt::Key_Pause:
            return vk::kPause;
        case Qt::Key_Print:
        case Qt::Key_SysReq:
            return vk::kPrintScreen;
        case Qt::Key_Clear:
            return vk::kClear;
        case Qt::Key_Help:
            return vk::kHelp;
        case Qt::Key_Henkan:
            return vk::kConvert;
        case Qt::Key_Muhenkan:
            return vk::kNonConvert;
        case Qt::Key_Exclam:
            return vk::kDigit0 + 1;
        case Qt::Key_At:
            return vk::kDigit0 + 2;
        case Qt::Key_NumberSign:
            return vk::kDigit0 + 3;
        case Qt::Key_Dollar:
            return vk::kDigit0 + 4;
        case Qt::Key_Percent:
            return vk::kDigit0 + 5;
        case Qt::Key_AsciiCircum:
            return vk::kDigit0 + 6;
        case Qt::Key_Ampersand:
            return vk::kDigit0 + 7;
        case Qt::Key_Asterisk:
            return vk::kDigit0 + 8;
        case Qt::Key_ParenLeft:
            return vk::kDigit0 + 9;
        case Qt::Key_ParenRight:
            return vk::kDigit0;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return vk::kSemicolon;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return vk::kEquals;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return vk::kComma;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return vk::kMinus;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return vk::kPeriod;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return vk::kSlash;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return vk::kBackquote;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return vk::kOpenBracket;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
        case Qt::Key_yen:
            return vk::kBackslash;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return vk::kCloseBracket;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return vk::kQuote;
        default:
            return 0;
    }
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
