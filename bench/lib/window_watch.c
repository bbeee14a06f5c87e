// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program and watches its window from outside, as a user would see it, on the X server
// that DISPLAY names (one with no window manager, such as Xvfb):
// - when the window maps, counted from the exec;
// - the first content: the first time a band of the window's middle shows what it shows once the
//   program has settled (its first screen), counted from the exec;
// - the window's answers: every 2 ms from the map on, a _NET_WM_PING, which the program answers on
//   its window's thread; the longest any ping sent in the first WATCH_MS (default 200) after the
//   map waited for its answer;
// - when the first status panel came to show what it shows at the end ("Loading File... Done"
//   after a load), counted from the map;
// - when the program last used the processor before half a second without, from the map.
// Prints one line: "map_ms=... first_content_ms=... longest_wait_ms=... unanswered=...
// status_final_ms=... busy_until_ms=...".
// Usage: window_watch PROGRAM [ARGUMENTS...]; built by the scripts in bench/ with
// gcc -O2 -o window_watch window_watch.c -lX11.
#define _GNU_SOURCE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>

#include <unistd.h>
#include "wm_ping.h"

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The nanoseconds all threads of the process have run.
static unsigned long long run_ns(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* tasks = opendir(path);
    if (tasks == NULL) return 0;
    unsigned long long total = 0;
    struct dirent* task;
    while ((task = readdir(tasks)) != NULL) {
        if (task->d_name[0] == '.') continue;
        char stat[320];
        snprintf(stat, sizeof stat, "/proc/%d/task/%s/schedstat", (int)pid, task->d_name);
        FILE* f = fopen(stat, "r");
        if (f == NULL) continue;
        unsigned long long ns = 0;
        if (fscanf(f, "%llu", &ns) == 1) total += ns;
        fclose(f);
    }
    closedir(tasks);
    return total;
}

static long window_pid(Display* d, Window w) {
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char* data = NULL;
    long pid = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                           &type, &format, &items, &after, &data) == Success &&
        data != NULL && items == 1 && format == 32)
        pid = *(long*)data;
    if (data != NULL) XFree(data);
    return pid;
}

// A checksum of a band of a window's pixels, `top` and `bottom` rows from its top and bottom
// edges (a negative one counted from the other edge), across its left `part` of its width; 0
// when the window cannot be read. The bands are small, so that reading them costs the X server
// little.
static uint64_t band_sum(Display* d, Window w, int top, int height, double part) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.width < 64 || a.height < 64) return 0;
    const int y = top >= 0 ? top : a.height + top, width = (int)(a.width * part);
    XImage* image = XGetImage(d, w, 0, y, width, height, AllPlanes, ZPixmap);
    if (image == NULL) return 0;
    uint64_t sum = 1469598103934665603u;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width; ++x) sum = (sum ^ XGetPixel(image, x, row)) * 1099511628211u;
    XDestroyImage(image);
    return sum;
}

// Rows across the grid's middle, clear of the menu and status bars and of the slider at the
// right; and the first status panel's text at the bottom left.
static uint64_t grid_sum(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    return band_sum(d, w, a.height * 3 / 8, 24, 0.75);
}
static uint64_t status_sum(Display* d, Window w) {
    return band_sum(d, w, -18, 14, 0.45);
}

static int ignore_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

enum { kMostPings = 4096, kMostSamples = 8192 };

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: window_watch PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const char* watch = getenv("WATCH_MS");
    const double watch_ms = watch != NULL ? atof(watch) : 200;
    Display* d = XOpenDisplay(NULL);
    if (d == NULL) {
        fprintf(stderr, "window_watch: no X display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    const Window root = DefaultRootWindow(d);
    // Qt sends a ping's answer to the root window for StructureNotify or SubstructureRedirect.
    XSelectInput(d, root, SubstructureNotifyMask | StructureNotifyMask);
    XSync(d, False);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);

    const double exec_at = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }

    // The map of a window of the program's own.
    Window window = 0;
    double map_at = 0;
    while (window == 0) {
        if (now_ms() - exec_at > 60000 || waitpid(pid, NULL, WNOHANG) == pid) {
            fprintf(stderr, "window_watch: the program showed no window\n");
            kill(pid, SIGTERM);
            return 1;
        }
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        if (XPending(d) == 0) poll(&p, 1, 5);
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && window == 0 && window_pid(d, e.xmap.window) == pid) {
                window = e.xmap.window;
                map_at = now_ms();
            }
        }
    }

    static double sent[kMostPings], answered[kMostPings];
    static double sample_at[kMostSamples];
    static uint64_t grid[kMostSamples], status[kMostSamples];
    int pings = 0, samples = 0;
    double next = map_at;
    unsigned long long last_ns = run_ns(pid);
    double busy_at = map_at, settled = 0;
    while (waitpid(pid, NULL, WNOHANG) != pid) {
        const double t = now_ms();
        if (t >= next) {
            next = t + 2;
            if (t - map_at < watch_ms + 100 && pings < kMostPings) {
                sent[pings] = t;
                answered[pings] = -1;
                send_wm_ping(d, window, protocols, ping, pings);  // the timestamp: which ping
                ++pings;
            }
            if (samples < kMostSamples) {
                sample_at[samples] = t;
                grid[samples] = grid_sum(d, window);
                status[samples++] = status_sum(d, window);
            }
            const unsigned long long ns = run_ns(pid);
            if (ns != last_ns) {
                last_ns = ns;
                busy_at = t;
            } else if (t - busy_at > 500 && t - map_at > watch_ms + 100) {
                settled = t;
                break;
            }
        }
        struct pollfd p = {ConnectionNumber(d), POLLIN, 0};
        if (XPending(d) == 0) poll(&p, 1, 1);
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            // The answer goes to the root window, the ping's number in it.
            if (e.type == ClientMessage && e.xclient.window == root &&
                (Atom)e.xclient.data.l[0] == ping) {
                const long which = e.xclient.data.l[1];
                if (which >= 0 && which < pings && answered[which] < 0) answered[which] = now_ms();
            }
        }
    }
    const uint64_t final_grid = settled > 0 ? grid_sum(d, window) : 0;
    const uint64_t final_status = settled > 0 ? status_sum(d, window) : 0;
    kill(pid, SIGTERM);
    waitpid(pid, NULL, 0);
    if (settled == 0) {
        fprintf(stderr, "window_watch: the program ended by itself\n");
        return 1;
    }

    // Each band's first sample that shows what it shows at the end, and stays so.
    double first_content = -1, done = -1;
    for (int i = 0; i < samples && final_grid != 0; ++i)
        if (grid[i] == final_grid && first_content < 0) first_content = sample_at[i] - exec_at;
    for (int i = samples - 1; i >= 0 && final_status != 0 && status[i] == final_status; --i)
        done = sample_at[i] - map_at;
    double longest = 0;
    int unanswered = 0;
    for (int i = 0; i < pings; ++i) {
        if (sent[i] - map_at > watch_ms) break;
        if (answered[i] < 0) {
            ++unanswered;
            continue;
        }
        if (answered[i] - sent[i] > longest) longest = answered[i] - sent[i];
    }
    printf(
        "map_ms=%.1f first_content_ms=%.1f longest_wait_ms=%.1f unanswered=%d "
        "status_final_ms=%.1f busy_until_ms=%.1f\n",
        map_at - exec_at, first_content, longest, unanswered, done, busy_at - map_at);
    XCloseDisplay(d);
    return 0;
}
