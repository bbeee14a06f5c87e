#pragma once

#include "platform/Platform.h"

namespace veldran {

class QtBeep final : public Beep {
public:
    void beep() override;
};

}  // namespace veldran
