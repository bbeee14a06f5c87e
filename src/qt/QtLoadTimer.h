// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"

class QObject;
class QTimer;

namespace veldran {

class SinkLink;

// The loader's 1 ms repeating timer. Qt delivers about 900 ticks a second here.
class QtLoadTimer final : public Timer {
public:
    QtLoadTimer(SinkLink& link, QObject* parent);

    void setEnabled(bool enabled) override;
    [[nodiscard]] bool isEnabled() const override;

private:
    QTimer* timer_;
};

}  // namespace veldran
