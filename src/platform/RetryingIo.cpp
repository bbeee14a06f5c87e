// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/RetryingIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace veldran {

bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    // After a short write the next call reports why: ENOSPC, or EFBIG past RLIMIT_FSIZE. The
    // latter arrives as an error only because the program ignores SIGXFSZ at start; this
    // library leaves that disposition to the program.
    while (left > 0) {
        const ssize_t written = ::write(fd, next, std::min(left, kWritePiece));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool writeAllAt(int fd, std::span<const std::uint8_t> bytes, off_t offset, bool& touched) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::pwrite(fd, bytes.data() + done, std::min(bytes.size() - done, kWritePiece),
                     offset + static_cast<off_t>(done));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) return false;
        touched = true;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::int64_t readFully(int fd, std::uint8_t* destination, std::int64_t count) {
    if (fd < 0 || count < 0) return -1;
    std::int64_t total = 0;
    while (total < count) {
        const ssize_t got =
            ::read(fd, destination + total, static_cast<std::size_t>(count - total));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

ssize_t readFullyAt(int fd, std::uint8_t* destination, std::size_t count, off_t offset) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            ::pread(fd, destination + done, count - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

bool syncFile(int fd) {
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool truncateTo(int fd, off_t length) {
    int result = 0;
    do {
        result = ::ftruncate(fd, length);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

OpenedForReading openRegularForReading(const std::string& name) {
    OpenedForReading opened;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        opened.error = errno;
        return opened;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // Reads of a regular file never wait anyway; the flag only kept the open from waiting.
    const int flags = regular ? ::fcntl(fd, F_GETFL) : -1;
    if (!regular || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        opened.error = regular ? errno : 0;
        ::close(fd);
        return opened;
    }
    opened.fd = fd;
    opened.length = info.st_size;
    return opened;
}

}  // namespace veldran
