// SPDX-License-Identifier: GPL-3.0-or-later
// Sends WINDOW a _NET_WM_PING with STAMP as its timestamp; the window manager's protocol has the
// program send it back to the root window (StructureNotify) once its window's thread gets to it.
#pragma once
#include <X11/Xlib.h>
#include <string.h>

static void send_wm_ping(Display* d, Window window, Atom protocols, Atom ping, long stamp) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)ping;
    e.xclient.data.l[1] = stamp;
    e.xclient.data.l[2] = (long)window;
    XSendEvent(d, window, False, NoEventMask, &e);
    XFlush(d);
}
