// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtLoadTimer.h"

#include <QTimer>

#include "qt/SinkLink.h"

namespace veldran {

QtLoadTimer::QtLoadTimer(SinkLink& link, QObject* parent) : timer_(new QTimer(parent)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(1);
    timer_->setSingleShot(false);
    QObject::connect(timer_, &QTimer::timeout, timer_,
                     [&link] { link.send([](WindowEvents& sink) { sink.loadTimerTick(); }); });
}

void QtLoadTimer::setEnabled(bool enabled) {
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

bool QtLoadTimer::isEnabled() const {
    return timer_->isActive();
}

}  // namespace veldran
