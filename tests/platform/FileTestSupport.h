// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Real files for the file-access and save tests: content, listings, modes, and a fixture that
// undoes the umask, working folder, mounts and immutable flags a test changes.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fake/TempDir.h"
#include "platform/fault/Pattern.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace veldran::filetest {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fault::editedBytes;
using fault::patternBytes;

inline void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

[[nodiscard]] inline Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return {};
    return bytes;
}

[[nodiscard]] inline std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Counts this process's descriptors, so that a refused open that leaks one shows.
[[nodiscard]] inline std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

[[nodiscard]] inline mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

[[nodiscard]] inline bool isSymlink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

[[nodiscard]] inline bool setImmutable(const std::string& path, bool immutable) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.empty()) << std::strerror(errno);
        savedUmask_ = ::umask(022);
        ::umask(savedUmask_);
    }

    void TearDown() override {
        ::umask(savedUmask_);
        if (!savedCwd_.empty()) fs::current_path(savedCwd_);
        for (const auto& path : immutable_) (void)setImmutable(path, false);
        for (auto point = mounts_.rbegin(); point != mounts_.rend(); ++point) {
            ::umount2(point->c_str(), MNT_DETACH);
        }
    }

    [[nodiscard]] std::string path(const std::string& leaf) const { return dir_ + "/" + leaf; }

    // Relative names must begin with a quote for the quote rule to apply.
    void enterDirectory() {
        savedCwd_ = fs::current_path();
        fs::current_path(dir_);
    }

    [[nodiscard]] bool mountSmallFileSystem(const std::string& point) {
        fs::create_directory(point);
        if (::mount("tmpfs", point.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
        mounts_.push_back(point);
        return true;
    }

    // The folder `point` shows the folder `source` read-only.
    [[nodiscard]] bool mountReadOnlyView(const std::string& source, const std::string& point) {
        fs::create_directory(point);
        if (::mount(source.c_str(), point.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
        mounts_.push_back(point);
        return ::mount(nullptr, point.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }

    [[nodiscard]] bool makeImmutable(const std::string& path) {
        if (!setImmutable(path, true)) return false;
        immutable_.push_back(path);
        return true;
    }

    fake::TempDir temp_;  // removed after TearDown has undone mounts and immutable flags
    std::string dir_ = temp_.path();

private:
    mode_t savedUmask_ = 022;
    fs::path savedCwd_;
    std::vector<std::string> mounts_;
    std::vector<std::string> immutable_;
};

}  // namespace veldran::filetest
