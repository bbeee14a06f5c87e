// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Which file a name stood for and how it stood when it was read or written: enough to tell that
// another program has changed or replaced it since.

#include <cstdint>
#include <optional>
#include <string>

namespace veldran {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modifiedSeconds = 0;  // modification time, since the epoch
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of an open file; nothing when it cannot be learnt.
[[nodiscard]] std::optional<FileIdentity> identityOf(int fd);
// The identity of the file a name stands for, its links followed; nothing for a missing file.
[[nodiscard]] std::optional<FileIdentity> identityOf(const std::string& name);

// The absolute name of the file that `name` stands for, its links followed (the file itself need
// not exist, its folder must); nothing where it cannot be learnt.
[[nodiscard]] std::optional<std::string> absoluteFileName(const std::string& name);

// "2026-12-21 09:41:07", local time.
[[nodiscard]] std::string localDateTime(std::int64_t seconds);

}  // namespace veldran
