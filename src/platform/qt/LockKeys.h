// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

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

    [[nodiscard]] bool available() const { return available_; }
    [[nodiscard]] std::optional<LockState> read() const;

private:
    bool available_ = false;
    // XKB indicator numbers, -1 where the keyboard has no indicator of that name.
    int capsIndex_ = -1;
    int numIndex_ = -1;
    int scrollIndex_ = -1;
    int kanaIndex_ = -1;
};

}  // namespace veldran
