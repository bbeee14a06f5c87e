// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <limits>
#include <optional>

namespace veldran {

// Bytes read in order from something held open for the purpose, such as a file being loaded.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to `count` bytes; fewer only at the end. The number read, or -1 on an error.
    [[nodiscard]] virtual std::int64_t read(std::uint8_t* destination, std::int64_t count) = 0;
    // How many bytes read() would hand over without waiting for a disk. A source that reads
    // as it is asked counts as ready for anything.
    [[nodiscard]] virtual std::int64_t ready() const {
        return std::numeric_limits<std::int64_t>::max();
    }
    // The digest of the whole file (FileDigest), once every byte of it has been read; nothing
    // before, after a failure, or from a source that keeps none.
    [[nodiscard]] virtual std::optional<std::uint64_t> digest() const { return std::nullopt; }
};

}  // namespace veldran
