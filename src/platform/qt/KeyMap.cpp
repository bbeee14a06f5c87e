#include "platform/qt/KeyMap.h"

#include <linux/input-event-codes.h>

#include <QGuiApplication>
#include <QKeyEvent>

namespace veldran {

namespace {

constexpr int kVkClear = 0x0C;
constexpr int kVkReturn = 0x0D;
constexpr int kVkNumpad0 = 0x60;

int keypadKey(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kVkNumpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
        case Qt::Key_Asterisk:
            return 0x6A;
        case Qt::Key_Plus:
            return 0x6B;
        case Qt::Key_Minus:
            return 0x6D;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return 0x6E;  // the decimal key, whichever mark the layout gives it
        case Qt::Key_Slash:
            return 0x6F;
        case Qt::Key_Enter:
            return kVkReturn;
        default:
            return 0;
    }
}

// Keys of the main block by position; the keypad is left to Qt, which knows the Num Lock state.
int evdevKey(quint32 code) {
    if (code >= KEY_1 && code <= KEY_9) return 0x31 + static_cast<int>(code - KEY_1);
    if (code >= KEY_F1 && code <= KEY_F10) return 0x70 + static_cast<int>(code - KEY_F1);
    switch (code) {
        case KEY_0:
            return 0x30;
        case KEY_ESC:
            return 0x1B;
        case KEY_MINUS:
            return 0xBD;
        case KEY_EQUAL:
            return 0xBB;
        case KEY_BACKSPACE:
            return 0x08;
        case KEY_TAB:
            return 0x09;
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
            return 0xDB;
        case KEY_RIGHTBRACE:
            return 0xDD;
        case KEY_ENTER:
            return kVkReturn;
        case KEY_LEFTCTRL:
        case KEY_RIGHTCTRL:
            return 0x11;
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
            return 0xBA;
        case KEY_APOSTROPHE:
            return 0xDE;
        case KEY_GRAVE:
            return 0xC0;
        case KEY_LEFTSHIFT:
        case KEY_RIGHTSHIFT:
            return 0x10;
        case KEY_BACKSLASH:
            return 0xDC;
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
            return 0xBC;
        case KEY_DOT:
            return 0xBE;
        case KEY_SLASH:
            return 0xBF;
        case KEY_LEFTALT:
        case KEY_RIGHTALT:
            return 0x12;
        case KEY_SPACE:
            return 0x20;
        case KEY_CAPSLOCK:
            return 0x14;
        case KEY_NUMLOCK:
            return 0x90;
        case KEY_SCROLLLOCK:
            return 0x91;
        case KEY_102ND:
            return 0xE2;
        case KEY_F11:
            return 0x7A;
        case KEY_F12:
            return 0x7B;
        case KEY_RO:
            return 0xE2;
        case KEY_HENKAN:
            return 0x1C;
        case KEY_MUHENKAN:
            return 0x1D;
        case KEY_SYSRQ:
            return 0x2C;
        case KEY_HOME:
            return 0x24;
        case KEY_UP:
            return 0x26;
        case KEY_PAGEUP:
            return 0x21;
        case KEY_LEFT:
            return 0x25;
        case KEY_RIGHT:
            return 0x27;
        case KEY_END:
            return 0x23;
        case KEY_DOWN:
            return 0x28;
        case KEY_PAGEDOWN:
            return 0x22;
        case KEY_INSERT:
            return 0x2D;
        case KEY_DELETE:
            return 0x2E;
        case KEY_PAUSE:
            return 0x13;
        case KEY_YEN:
            return 0xDC;
        case KEY_LEFTMETA:
        case KEY_RIGHTMETA:
            return 0x5B;
        case KEY_COMPOSE:
            return 0x5D;
        default:
            return 0;
    }
}

// Shifted US symbols map back to the key that types them.
int qtKeyTable(int qtKey) {
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return 0x30 + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 0x70 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Shift:
            return 0x10;
        case Qt::Key_Control:
            return 0x11;
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
            return 0x12;
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return 0x5B;
        case Qt::Key_Menu:
            return 0x5D;
        case Qt::Key_Left:
            return 0x25;
        case Qt::Key_Up:
            return 0x26;
        case Qt::Key_Right:
            return 0x27;
        case Qt::Key_Down:
            return 0x28;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return kVkReturn;
        case Qt::Key_Space:
            return 0x20;
        case Qt::Key_Backspace:
            return 0x08;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return 0x09;
        case Qt::Key_Escape:
            return 0x1B;
        case Qt::Key_Insert:
            return 0x2D;
        case Qt::Key_Delete:
            return 0x2E;
        case Qt::Key_Home:
            return 0x24;
        case Qt::Key_End:
            return 0x23;
        case Qt::Key_PageUp:
            return 0x21;
        case Qt::Key_PageDown:
            return 0x22;
        case Qt::Key_CapsLock:
            return 0x14;
        case Qt::Key_NumLock:
            return 0x90;
        case Qt::Key_ScrollLock:
            return 0x91;
        case Qt::Key_Pause:
            return 0x13;
        case Qt::Key_Print:
        case Qt::Key_SysReq:
            return 0x2C;
        case Qt::Key_Clear:
            return kVkClear;
        case Qt::Key_Help:
            return 0x2F;
        case Qt::Key_Henkan:
            return 0x1C;
        case Qt::Key_Muhenkan:
            return 0x1D;
        case Qt::Key_Exclam:
            return 0x31;
        case Qt::Key_At:
            return 0x32;
        case Qt::Key_NumberSign:
            return 0x33;
        case Qt::Key_Dollar:
            return 0x34;
        case Qt::Key_Percent:
            return 0x35;
        case Qt::Key_AsciiCircum:
            return 0x36;
        case Qt::Key_Ampersand:
            return 0x37;
        case Qt::Key_Asterisk:
            return 0x38;
        case Qt::Key_ParenLeft:
            return 0x39;
        case Qt::Key_ParenRight:
            return 0x30;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return 0xBA;
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            return 0xBB;
        case Qt::Key_Comma:
        case Qt::Key_Less:
            return 0xBC;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            return 0xBD;
        case Qt::Key_Period:
        case Qt::Key_Greater:
            return 0xBE;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return 0xBF;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return 0xC0;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return 0xDB;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
        case Qt::Key_yen:
            return 0xDC;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return 0xDD;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return 0xDE;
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
