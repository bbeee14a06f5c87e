// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/HelperThread.h"

#include <pthread.h>

namespace veldran {

void HelperThread::release() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    thread_.detach();
}

void HelperThread::nameThisThread(const char* name) {
    (void)::pthread_setname_np(::pthread_self(), name);
}

}  // namespace veldran
