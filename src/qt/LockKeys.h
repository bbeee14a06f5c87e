// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <memory>
#include <optional>

namespace veldran {

struct LockState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool kana = false;  // false where the keyboard has no Kana indicator
};

// The keyboard's lock indicators, read from the X server's XKB extension. Where that is not
// available (the offscreen and Wayland platforms, or a build without Xlib) nothing can be read
// and the lock panels stay in their "off" look.
class LockKeys {
public:
    LockKeys();
    ~LockKeys();
    LockKeys(const LockKeys&) = delete;
    LockKeys& operator=(const LockKeys&) = delete;

    [[nodiscard]] bool available() const { return available_; }
    [[nodiscard]] std::optional<LockState> read() const;

    // Asks the X server to say when an indicator changes, and calls `changed` each time it
    // does, from the event loop: no polling. False where the server cannot be asked.
    bool watch(std::function<void()> changed);

private:
    class IndicatorEvents;

    bool available_ = false;
    int eventBase_ = -1;  // the XKB extension's event number
    std::unique_ptr<IndicatorEvents> events_;
    // XKB indicator numbers, -1 where the keyboard has no indicator of that name.
    int capsIndex_ = -1;
    int numIndex_ = -1;
    int scrollIndex_ = -1;
    int kanaIndex_ = -1;
};

}  // namespace veldran
