// SPDX-License-Identifier: GPL-3.0-or-later
// Sends a window a _NET_WM_PING and waits for the answer, which a Qt program gives on its
// window's thread once it has handled every event before the ping: a command started by a key
// sent just before has run by then. Prints the seconds from the ping to the answer.
// Usage: window_ping WINDOW [TIMEOUT_SECONDS, default 120]; built by the scripts in bench/ with
// gcc -O2 -o window_ping window_ping.c -lX11.
#include <X11/Xlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "wm_ping.h"

static double now_s(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: window_ping WINDOW [TIMEOUT_SECONDS]\n");
        return 2;
    }
    const Window window = (Window)strtoul(argv[1], NULL, 0);
    const double timeout = argc > 2 ? atof(argv[2]) : 120;
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
        fprintf(stderr, "window_ping: no X display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    // Qt sends the answer to the root window for StructureNotify or SubstructureRedirect.
    XSelectInput(d, root, StructureNotifyMask);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    const long stamp = (long)(now_s() * 1000) & 0x7FFFFFFF;
    const double sent = now_s();
    send_wm_ping(d, window, protocols, ping, stamp);
    while (now_s() - sent < timeout) {
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        if (XPending(d) == 0) poll(&p, 1, 10);
        while (XPending(d) > 0) {
            XEvent answer;
            XNextEvent(d, &answer);
            if (answer.type == ClientMessage && answer.xclient.window == root &&
                (Atom)answer.xclient.data.l[0] == ping && answer.xclient.data.l[1] == stamp) {
                printf("%.4f\n", now_s() - sent);
                XCloseDisplay(d);
                return 0;
            }
        }
    }
    fprintf(stderr, "window_ping: no answer\n");
    XCloseDisplay(d);
    return 1;
}
