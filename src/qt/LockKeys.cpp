// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/LockKeys.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <cstdint>
#include <utility>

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
    eventBase_ = event;
    available_ = true;
#endif
}

// The X server's indicator-state events, picked out of all that reach the application. Qt reads
// the connection; an XKB event is a generic event whose first byte is the extension's event
// number and whose second is the XKB event's own type.
class LockKeys::IndicatorEvents final : public QAbstractNativeEventFilter {
public:
    IndicatorEvents(int eventBase, std::function<void()> changed)
        : eventBase_(eventBase), changed_(std::move(changed)) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~IndicatorEvents() override {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    IndicatorEvents(const IndicatorEvents&) = delete;
    IndicatorEvents& operator=(const IndicatorEvents&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* bytes = static_cast<const std::uint8_t*>(message);
        constexpr std::uint8_t kSentByClient = 0x80;
        constexpr std::uint8_t kIndicatorStateNotify = 4;  // XkbIndicatorStateNotify
        if ((bytes[0] & ~kSentByClient) == eventBase_ && bytes[1] == kIndicatorStateNotify)
            changed_();
        return false;  // Qt goes on with it as ever
    }

private:
    int eventBase_;
    std::function<void()> changed_;
};

LockKeys::~LockKeys() = default;

bool LockKeys::watch(std::function<void()> changed) {
    if (!available_) return false;
#ifdef VELDRAN_HAVE_XKB
    Display* display = x11Display();
    // Only the indicator events are chosen; what Qt chose of the other XKB events stays.
    if (display == nullptr ||
        !XkbSelectEventDetails(display, XkbUseCoreKbd, XkbIndicatorStateNotify,
                               XkbAllIndicatorsMask, XkbAllIndicatorsMask)) {
        return false;
    }
    XFlush(display);
    events_ = std::make_unique<IndicatorEvents>(eventBase_, std::move(changed));
    return true;
#else
    return false;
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
