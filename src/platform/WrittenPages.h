// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The pages of a buffer written since its bytes last equalled a file's (a load, a save), one bit
// for each page of kBackupPage bytes: 32 KiB for 1 GiB. A save in place compares and backs up
// only these, where the file provably still holds what the buffer then held.

#include <cstdint>
#include <vector>

#include "platform/PieceBackup.h"

namespace veldran {

// Bytes [first, end) of a buffer or a file.
struct FileRange {
    std::int64_t first = 0;
    std::int64_t end = 0;
    bool operator==(const FileRange&) const = default;
};

class WrittenPages {
public:
    // Known and empty: the buffer holds exactly the file's bytes now.
    void clear() noexcept;
    // Unknown: no page may be taken as unwritten.
    void forget() noexcept;
    [[nodiscard]] bool known() const { return known_; }
    // Bytes [first, first + count) were written. Where the bitmap cannot grow, it is forgotten.
    void mark(std::int64_t first, std::int64_t count) noexcept;
    // The runs of written pages, in order, as byte ranges cut at `size`; none when unknown.
    [[nodiscard]] std::vector<FileRange> ranges(std::int64_t size) const;

private:
    bool known_ = false;
    std::vector<std::uint64_t> words_;  // page p is bit p % 64 of word p / 64
};

}  // namespace veldran
