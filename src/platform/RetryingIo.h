// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The file calls that a signal may cut short (EINTR), made whole: each is tried again until it
// has done all it can. Writes go in pieces of kWritePiece bytes: one write() of a whole large
// buffer costs several times more than the same bytes in pieces.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace veldran {

inline constexpr std::size_t kWritePiece = std::size_t{4} << 20;  // bytes

// All of `bytes` at the current position; false on an error or a write that takes nothing.
[[nodiscard]] bool writeAll(int fd, std::span<const std::uint8_t> bytes);
// All of `bytes` at `offset`. `touched` turns true with the first byte that reaches the file.
[[nodiscard]] bool writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset,
                              bool& touched);
// Up to `count` bytes from the current position, fewer only at the end; -1 on an error.
[[nodiscard]] std::int64_t readFully(int fd, std::uint8_t* destination, std::int64_t count);
// Up to `count` bytes at `offset`, fewer only at the end; -1 on an error.
[[nodiscard]] ssize_t readFullyAt(int fd, std::uint8_t* destination, std::size_t count,
                                  off_t offset);
[[nodiscard]] bool syncFile(int fd);
[[nodiscard]] bool truncateTo(int fd, off_t length);

// A regular file opened for reading, without blocking on what is not one (a FIFO, a device):
// `fd` is -1 when the open failed (`error` says why) or the file is not regular (`error` 0).
// O_NOCTTY: a terminal is refused and must not become the controlling one.
struct OpenedForReading {
    int fd = -1;
    int error = 0;
    std::int64_t length = 0;
};
[[nodiscard]] OpenedForReading openRegularForReading(const std::string& name);

}  // namespace veldran
