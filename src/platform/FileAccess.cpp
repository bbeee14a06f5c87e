#include "platform/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>

namespace veldran {

namespace {

// The kernel's own limit on links followed in one path walk.
constexpr int kMaxLinkDepth = 40;
// NAME_MAX (255) less the dot, the second dot and "XXXXXX" of the temporary name.
constexpr std::size_t kMaxBaseInTemporaryName = 247;

[[nodiscard]] bool holdsNul(const std::string& name) {
    return name.find('\0') != std::string::npos;
}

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

struct PathParts {
    std::string directory;
    std::string base;
};

[[nodiscard]] PathParts splitPath(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
}

[[nodiscard]] std::optional<std::string> readLink(const std::string& path) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0) return std::nullopt;
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Follows links one at a time rather than with realpath(), which cannot name a file that does
// not exist yet: a dangling link names the file to create, relative to the link's directory.
[[nodiscard]] std::optional<std::string> resolveTarget(const std::string& name) {
    std::string path = name;
    for (int depth = 0; depth <= kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return path;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) return path;
        const auto target = readLink(path);
        if (!target || target->empty()) return std::nullopt;
        if (target->front() == '/') {
            path = *target;
        } else {
            const std::string directory = splitPath(path).directory;
            path = (directory == "/" ? directory : directory + '/') + *target;
        }
    }
    return std::nullopt;
}

// umask() can only be read by setting it, which races with any other thread creating a file.
[[nodiscard]] mode_t currentUmask() {
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status) != nullptr) {
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        }
        std::fclose(status);
        if (found) return static_cast<mode_t>(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

[[nodiscard]] bool writeAll(int fd, std::span<const std::uint8_t> bytes) {
    const std::uint8_t* next = bytes.data();
    std::size_t left = bytes.size();
    // After a short write the next call reports why: ENOSPC, or EFBIG past RLIMIT_FSIZE. The
    // latter arrives as an error only because the program ignores SIGXFSZ at start; this
    // library leaves signal dispositions to the program.
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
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

[[nodiscard]] bool syncFile(int fd) {
    int result = 0;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

[[nodiscard]] bool syncDirectory(const std::string& directory) {
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // EINVAL: a file system that cannot flush a directory; there is nothing more to do there.
    const bool synced = syncFile(fd) || errno == EINVAL;
    ::close(fd);
    return synced;
}

// The temporary file beside the target: removed unless it has been renamed over the target.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }

    [[nodiscard]] int fd() const { return fd_; }
    // A network file system may report a failed write only here.
    [[nodiscard]] bool close() { return ::close(std::exchange(fd_, -1)) == 0; }
    [[nodiscard]] bool renameOver(const std::string& target) {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_;
    }

private:
    int fd_;
    std::string path_;
    bool renamed_ = false;
};

}  // namespace

ReadFile::ReadFile(ReadFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), length_(std::exchange(other.length_, 0)) {}

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        length_ = std::exchange(other.length_, 0);
    }
    return *this;
}

ReadFile::~ReadFile() {
    close();
}

ReadFile ReadFile::open(const std::string& name, OpenError& error) {
    ReadFile file;
    const auto fail = [&file, &error](OpenError why) {
        file.close();
        error = why;
        return std::move(file);
    };
    if (holdsNul(name)) return fail(OpenError::Other);
    if (isTooLong(name)) return fail(OpenError::NameTooLong);

    // O_NOCTTY: a terminal device is refused below and must not become the controlling one.
    file.fd_ = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd_ < 0) return fail(openFailure(name, errno));

    struct stat info {};
    if (::fstat(file.fd_, &info) != 0) return fail(OpenError::Other);
    if (!S_ISREG(info.st_mode)) return fail(OpenError::NotRegular);
    if (info.st_size >= kMaxFileLength) return fail(OpenError::TooLarge);

    const int flags = ::fcntl(file.fd_, F_GETFL);
    if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        return fail(OpenError::Other);
    }
    file.length_ = info.st_size;
    error = OpenError::None;
    return file;
}

std::int64_t ReadFile::read(std::uint8_t* destination, std::int64_t count) {
    if (fd_ < 0 || count < 0) return -1;
    std::int64_t total = 0;
    while (total < count) {
        const ssize_t got =
            ::read(fd_, destination + total, static_cast<std::size_t>(count - total));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        total += got;
    }
    return total;
}

void ReadFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    length_ = 0;
}

bool replaceFileContents(const std::string& name, std::span<const std::uint8_t> bytes) {
    if (name.empty() || holdsNul(name)) return false;
    const auto target = resolveTarget(name);
    if (!target) return false;
    const auto [directory, base] = splitPath(*target);
    if (base.empty()) return false;

    struct stat old {};
    const bool exists = ::stat(target->c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return false;
    // Renaming over a device or a FIFO would replace the node itself.
    if (exists && !S_ISREG(old.st_mode)) return false;

    std::string pattern = (directory == "/" ? directory : directory + '/') + '.' +
                          base.substr(0, kMaxBaseInTemporaryName) + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return false;
    TemporaryFile temporary(fd, pattern);

    if (!writeAll(temporary.fd(), bytes)) return false;
    mode_t mode = 0;
    if (exists) {
        // Before fchmod: a change of owner clears the set-user-ID and set-group-ID bits.
        // EPERM and EINVAL: a file system or user namespace that will not give the file away.
        if (::geteuid() == 0 && ::fchown(temporary.fd(), old.st_uid, old.st_gid) != 0 &&
            errno != EPERM && errno != EINVAL) {
            return false;
        }
        mode = old.st_mode & 07777;
    } else {
        mode = 0666 & ~currentUmask();
    }
    if (::fchmod(temporary.fd(), mode) != 0) return false;
    if (!syncFile(temporary.fd())) return false;
    if (!temporary.close()) return false;
    if (!temporary.renameOver(*target)) return false;
    // Past the rename the old file cannot come back; a failure to flush the directory is still
    // reported, so that the user saves again rather than trusts a rename that may not last.
    return syncDirectory(directory);
}

}  // namespace veldran
