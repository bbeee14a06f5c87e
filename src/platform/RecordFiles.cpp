// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/RecordFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/Paths.h"

namespace veldran {

namespace {

// Opens a regular file of the folder without following a link; -1 otherwise.
[[nodiscard]] int openEntry(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

[[nodiscard]] bool lockedByOthers(int fd) {
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) return false;
    return errno == EWOULDBLOCK;
}

void syncFolderOf(const std::string& path) {
    const int folder =
        ::open(splitPath(path).directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    (void)::fsync(folder);
    ::close(folder);
}

}  // namespace

std::vector<std::string> listRecords(const std::string& folder, const std::string& prefix) {
    struct Found {
        std::string path;
        std::int64_t seconds;
        std::int64_t nanoseconds;
    };
    std::vector<Found> found;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return {};
    const int fd = ::dirfd(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix) || !name.ends_with(kRecordSuffix)) continue;
        struct stat info {};
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode)) {
            continue;
        }
        found.push_back(
            {joinPath(folder, std::string(name)), info.st_mtim.tv_sec, info.st_mtim.tv_nsec});
    }
    ::closedir(listing);
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::pair(a.seconds, a.nanoseconds) > std::pair(b.seconds, b.nanoseconds);
    });
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (Found& f : found) paths.push_back(std::move(f.path));
    return paths;
}

OpenRecord::OpenRecord(std::string path, int fd, RecordContents contents)
    : path_(std::move(path)), fd_(fd), contents_(std::move(contents)) {}

OpenRecord::OpenRecord(OpenRecord&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      contents_(std::move(other.contents_)) {}

OpenRecord& OpenRecord::operator=(OpenRecord&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        contents_ = std::move(other.contents_);
    }
    return *this;
}

OpenRecord::~OpenRecord() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<OpenRecord> OpenRecord::open(const std::string& path) {
    const int fd = openEntry(path, O_RDONLY);
    if (fd < 0) return std::nullopt;
    if (lockedByOthers(fd)) {
        ::close(fd);
        return std::nullopt;
    }
    auto contents = readRecord(fd);
    if (!contents) {
        ::close(fd);
        return std::nullopt;
    }
    return OpenRecord(path, fd, std::move(*contents));
}

bool removeRecord(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    syncFolderOf(path);
    return true;
}

void removeLeftovers(const std::string& folder) {
    const std::string rewrite = std::string(kRecordSuffix) + std::string(kRewriteSuffix);
    std::vector<std::string> names;
    if (DIR* listing = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name.ends_with(kRecordSuffix) || name.ends_with(rewrite)) names.emplace_back(name);
        }
        ::closedir(listing);
    }
    for (const std::string& name : names) {
        const std::string path = joinPath(folder, name);
        const int fd = openEntry(path, O_RDONLY);
        if (fd < 0) continue;
        // Under an exclusive lock of our own, no program is writing it, nor can start to. A
        // record of another version is another program's to read.
        const auto version = recordVersion(fd);
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            (name.ends_with(rewrite) ||
             ((!version || *version == kRecordVersion) && !readRecord(fd).has_value()))) {
            (void)::unlink(path.c_str());
        }
        ::close(fd);
    }
}

}  // namespace veldran
