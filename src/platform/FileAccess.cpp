// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileAccess.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

#include "platform/FailureReason.h"
#include "platform/Paths.h"
#include "platform/RetryingIo.h"

namespace veldran {

namespace {

[[nodiscard]] bool isQuoted(const std::string& name) {
    return name.size() >= 2 && name.front() == '"' && name.back() == '"';
}

// PATH_MAX counts the terminating NUL; a quoted name may be two longer, since the caller
// retries it without its quotes.
[[nodiscard]] bool isTooLong(const std::string& name) {
    return name.size() >= (isQuoted(name) ? PATH_MAX + 2 : PATH_MAX);
}

[[nodiscard]] OpenError openFailure(const std::string& name, int error) {
    // Quotes are legal in Linux names, so only a failure says that the quotes were not meant.
    // Nothing else is malformed: a name that is too long stays too long however it is cut.
    if (isQuoted(name)) return OpenError::MalformedName;
    switch (error) {
        case ENOENT:
            return OpenError::NotFound;
        case ENAMETOOLONG:
            return OpenError::NameTooLong;
        case ENXIO:  // a socket, or a device node without a driver
        case ENODEV:
            return OpenError::NotRegular;
        default:
            return OpenError::Other;
    }
}

}  // namespace

ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      length_(std::exchange(other.length_, 0)),
      failure_(std::move(other.failure_)),
      identity_(std::exchange(other.identity_, std::nullopt)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        length_ = std::exchange(other.length_, 0);
        failure_ = std::move(other.failure_);
        identity_ = std::exchange(other.identity_, std::nullopt);
    }
    return *this;
}

ReadFile::~ReadFile() {
    close();
}

ReadFile ReadFile::open(const std::string& name, OpenError& error) {
    ReadFile file;
    const auto fail = [&file, &error](OpenError why, std::string failure) {
        file.close();
        file.failure_ = std::move(failure);
        error = why;
        return std::move(file);
    };
    if (holdsNul(name)) return fail(OpenError::Other, reason::kNotAName);
    if (isTooLong(name)) return fail(OpenError::NameTooLong, reason::kNameTooLong);

    const OpenedForReading opened = openRegularForReading(name);
    if (opened.fd < 0) {
        if (opened.error == 0) return fail(OpenError::NotRegular, reason::kNotRegular);
        return fail(openFailure(name, opened.error), reason::forError(opened.error));
    }
    file.fd_ = opened.fd;
    file.length_ = opened.length;
    file.identity_ = identityOf(opened.fd);
    error = OpenError::None;
    return file;
}

std::int64_t ReadFile::read(std::uint8_t* destination, std::int64_t count) {
    return readFully(fd_, destination, count);
}

void ReadFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    length_ = 0;
    identity_.reset();
}

}  // namespace veldran
