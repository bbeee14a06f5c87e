// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/LockKeys.h"

#include <QGuiApplication>

#ifdef VELDRAN_HAVE_XKB
// Xlib after every Qt header: it defines macros such as None, Bool and Status.
#include <X11/XKBlib.h>
#endif

namespace veldran {

namespace {

#ifdef VELDRAN_HAVE_XKB
Display* x11Display() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
                                   : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

int indicatorIndex(Display* display, const char* name) {
    const Atom atom = XInternAtom(display, name, True);
    if (atom == 0) return -1;
    int index = -1;
    Bool on = False;
    Bool real = False;
    XkbIndicatorMapRec map{};
    if (!XkbGetNamedIndicator(display, atom, &index, &on, &map, &real)) return -1;
    return index >= 0 && index < XkbNumIndicators ? index : -1;
}
#endif

}  // namespace

LockKeys::LockKeys() {
#ifdef VELDRAN_HAVE_XKB
    Display* display = x11Display();
    if (display == nullptr) return;
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event, &error, &major, &minor)) return;
    capsIndex_ = indicatorIndex(display, "Caps Lock");
    numIndex_ = indicatorIndex(display, "Num Lock");
    scrollIndex_ = indicatorIndex(display, "Scroll Lock");
    kanaIndex_ = indicatorIndex(display, "Kana");
    available_ = true;
#endif
}

std::optional<LockState> LockKeys::read() const {
    if (!available_) return std::nullopt;
#ifdef VELDRAN_HAVE_XKB
    Display* display = x11Display();
    unsigned int bits = 0;
    if (display == nullptr || XkbGetIndicatorState(display, XkbUseCoreKbd, &bits) != Success)
        return std::nullopt;
    const auto lit = [bits](int index) { return index >= 0 && ((bits >> index) & 1u) != 0; };
    LockState state;
    state.caps = lit(capsIndex_);
    state.num = lit(numIndex_);
    state.scroll = lit(scrollIndex_);
    state.kana = lit(kanaIndex_);
    return state;
#else
    return std::nullopt;
#endif
}

}  // namespace veldran
