// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// File access for loading, on POSIX calls (saving is in FileSave.h). The file being edited is
// never mapped: a file that shrinks under a mapping kills the process.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/ByteSource.h"
#include "platform/FileIdentity.h"

namespace veldran {

enum class OpenError {
    None,
    NotFound,       // no such file (it is not created)
    MalformedName,  // the name itself is rejected; on Linux a name wrapped in double quotes
    NotRegular,     // a directory, a FIFO, a device, a socket
    NameTooLong,    // longer than the system takes, even without any quotes around it
    Other,          // permission, I/O error, a name that holds a NUL
};

// A file open for sequential reading. Closed by close() or on destruction.
class ReadFile final : public ByteSource {
public:
    ReadFile() = default;
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    ReadFile(ReadFile&& other) noexcept;
    ReadFile& operator=(ReadFile&& other) noexcept;
    ~ReadFile() override;

    // Opens a regular file without blocking (a FIFO never stalls the open) and without
    // creating anything.
    [[nodiscard]] static ReadFile open(const std::string& name, OpenError& error);

    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    // After a failed open: why, in the words of FailureReason.h.
    [[nodiscard]] const std::string& failure() const { return failure_; }
    // The length the file had when it was opened.
    [[nodiscard]] std::int64_t length() const { return length_; }
    // Which file it is and how it stood when it was opened.
    [[nodiscard]] std::optional<FileIdentity> identity() const { return identity_; }
    // Reads up to `count` bytes from the current position; fewer only at the end of the file.
    // Returns the number read, or -1 on a read error.
    [[nodiscard]] std::int64_t read(std::uint8_t* destination, std::int64_t count) override;
    void close();

private:
    int fd_ = -1;
    std::int64_t length_ = 0;
    std::string failure_;
    std::optional<FileIdentity> identity_;
};

}  // namespace veldran
