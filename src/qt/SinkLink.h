// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"

namespace veldran {

// The one route from Qt's events to the program. Events that arrive while no sink is attached,
// or after the program has ended itself, are dropped.
class SinkLink {
public:
    void attach(WindowEvents* sink) { sink_ = sink; }
    void end() { ended_ = true; }
    [[nodiscard]] bool ended() const { return ended_; }

    template <class Send>
    void send(Send&& deliver) const {
        if (sink_ != nullptr && !ended_) deliver(*sink_);
    }

private:
    WindowEvents* sink_ = nullptr;
    bool ended_ = false;
};

}  // namespace veldran
