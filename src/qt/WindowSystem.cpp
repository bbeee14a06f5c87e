// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/WindowSystem.h"

#include <QGuiApplication>

#ifdef VELDRAN_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace veldran {

void flushWindowSystem() {
#ifdef VELDRAN_HAVE_XCB
    if (qGuiApp == nullptr) return;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        if (xcb_connection_t* connection = x11->connection()) xcb_flush(connection);
    }
#endif
}

}  // namespace veldran
