// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <atomic>

#include "platform/Platform.h"

class QObject;

namespace veldran {

class SinkLink;

// Hands a notice from any thread to the window's, as a queued call on `context`, which lives on
// the window's thread; a call that is dropped with `context` is not made.
class QtNotifier final : public Notifier {
public:
    QtNotifier(SinkLink& link, QObject& context) : link_(link), context_(context) {}
    void notify() override;

private:
    SinkLink& link_;
    QObject& context_;
    std::atomic<bool> pending_{false};
};

}  // namespace veldran
