#pragma once

#include "platform/Platform.h"

namespace veldran {

class QtClipboard final : public Clipboard {
public:
    [[nodiscard]] std::string text() const override;
    void setText(const std::string& text) override;
};

}  // namespace veldran
