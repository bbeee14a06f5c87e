// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileIdentity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "platform/Paths.h"

namespace veldran {

namespace {

[[nodiscard]] FileIdentity identityFrom(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
            static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

}  // namespace

std::optional<FileIdentity> identityOf(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) return std::nullopt;
    return identityFrom(info);
}

std::optional<FileIdentity> identityOf(const std::string& name) {
    struct stat info {};
    if (name.empty() || holdsNul(name) || ::stat(name.c_str(), &info) != 0) return std::nullopt;
    return identityFrom(info);
}

std::optional<std::string> absoluteFileName(const std::string& name) {
    const auto file = fileInFolder(name);
    if (!file) return std::nullopt;
    const int fd = ::open(file->directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const auto folder = folderPath(fd);
    ::close(fd);
    if (!folder) return std::nullopt;
    return (*folder == "/" ? *folder : *folder + '/') + file->base;
}

std::string localDateTime(std::int64_t seconds) {
    const auto when = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (::localtime_r(&when, &parts) == nullptr) return {};
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return std::string(text, length);
}

}  // namespace veldran
