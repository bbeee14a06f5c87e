// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "platform/Platform.h"

namespace veldran {

class QtClipboard final : public Clipboard {
public:
    void readText(const std::function<void(std::u16string_view)>& use) const override;
    void readUtf8(const std::function<void(std::string_view)>& use) const override;
    void writeText(std::size_t maxUnits,
                   const std::function<std::size_t(std::span<char16_t>)>& fill) override;
    void writeAsciiText(std::size_t maxChars,
                        const std::function<std::size_t(std::span<char>)>& fill) override;
};

}  // namespace veldran
