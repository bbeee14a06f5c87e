// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"

namespace veldran {

class QtBeep final : public Beep {
public:
    void beep() override;
};

}  // namespace veldran
