#include "platform/qt/LoadTimer.h"

#include <QTimer>

#include "platform/qt/SinkLink.h"

namespace veldran {

LoadTimer::LoadTimer(SinkLink& link, QObject* parent) : timer_(new QTimer(parent)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setInterval(1);
    timer_->setSingleShot(false);
    QObject::connect(timer_, &QTimer::timeout, timer_,
                     [&link] { link.send([](WindowEvents& sink) { sink.loadTimerTick(); }); });
}

void LoadTimer::setEnabled(bool enabled) {
    if (enabled)
        timer_->start();
    else
        timer_->stop();
}

bool LoadTimer::isEnabled() const {
    return timer_->isActive();
}

}  // namespace veldran
