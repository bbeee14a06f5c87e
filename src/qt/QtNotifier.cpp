// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtNotifier.h"

#include <QMetaObject>
#include <QObject>

#include "qt/SinkLink.h"

namespace veldran {

void QtNotifier::notify() {
    if (pending_.exchange(true)) return;
    QMetaObject::invokeMethod(
        &context_,
        [this] {
            pending_ = false;
            link_.send([](WindowEvents& sink) { sink.noticed(); });
        },
        Qt::QueuedConnection);
}

}  // namespace veldran
