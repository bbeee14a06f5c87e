// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>

namespace veldran {

// Bytes read in order from something held open for the purpose, such as a file being loaded.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `count` bytes; fewer only at the end. The number read, or -1 on an error.
    [[nodiscard]] virtual std::int64_t read(std::uint8_t* destination, std::int64_t count) = 0;
};

}  // namespace veldran
