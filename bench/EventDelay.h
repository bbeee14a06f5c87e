// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// How long events wait for the window's thread: a probe that posts stamped events to it.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace veldran::bench {

using Clock = std::chrono::steady_clock;

// Posts a stamped event to the window's thread every 2 ms from a thread of its own, as the
// platform's input reader posts key presses and mouse moves, and notes how long each waited
// before it was delivered: how long input waits behind the loader.
class EventDelayProbe final : public QObject {
public:
    EventDelayProbe()
        : poster_([this] {
              while (!stop_) {
                  QCoreApplication::postEvent(this, new Stamped(Clock::now()));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    ~EventDelayProbe() override {
        stop_ = true;
        poster_.join();
        QCoreApplication::removePostedEvents(this);
    }
    [[nodiscard]] const std::vector<double>& delaysMs() const { return delays_; }
    // When each of them was posted.
    [[nodiscard]] const std::vector<Clock::time_point>& posted() const { return posted_; }

protected:
    bool event(QEvent* e) override {
        if (e->type() != kStamped) return QObject::event(e);
        const auto posted = static_cast<Stamped*>(e)->posted;
        delays_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - posted).count());
        posted_.push_back(posted);
        return true;
    }

private:
    static constexpr QEvent::Type kStamped = QEvent::User;
    struct Stamped final : QEvent {
        explicit Stamped(Clock::time_point at) : QEvent(kStamped), posted(at) {}
        Clock::time_point posted;
    };
    std::atomic<bool> stop_{false};
    std::vector<double> delays_;
    std::vector<Clock::time_point> posted_;
    std::thread poster_;  // last: it starts once the rest is ready
};

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size()));
    return values[std::min(values.size() - 1, at)];
}

}  // namespace veldran::bench
