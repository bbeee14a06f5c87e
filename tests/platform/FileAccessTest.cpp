// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileAccess.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/FileTestSupport.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace veldran {
namespace {

using namespace filetest;

constexpr std::int64_t kTwoGiB = std::int64_t{1} << 31;

class FileAccessTest : public FileTest {};

[[nodiscard]] Bytes readAllInChunks(ReadFile& file, std::int64_t chunk,
                                    std::vector<std::int64_t>& counts) {
    Bytes all;
    Bytes buffer(static_cast<std::size_t>(chunk));
    for (;;) {
        const std::int64_t got = file.read(buffer.data(), chunk);
        counts.push_back(got);
        if (got <= 0) break;
        all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    }
    return all;
}

TEST_F(FileAccessTest, ReadsInChunksAndStopsAtTheEnd) {
    constexpr std::int64_t kChunk = 4096;
    struct Case {
        std::size_t size;
        std::vector<std::int64_t> counts;
    };
    const Case cases[] = {
        {0, {0}}, {1, {1, 0}}, {4095, {4095, 0}}, {4096, {4096, 0}}, {10000, {4096, 4096, 1808, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string name = path("data");
        const Bytes content = patternBytes(c.size, 3);
        writeBytes(name, content);

        OpenError error = OpenError::Other;
        ReadFile file = ReadFile::open(name, error);
        ASSERT_EQ(error, OpenError::None);
        ASSERT_TRUE(file.isOpen());
        EXPECT_EQ(file.length(), static_cast<std::int64_t>(c.size));
        std::vector<std::int64_t> counts;
        EXPECT_EQ(readAllInChunks(file, kChunk, counts), content);
        EXPECT_EQ(counts, c.counts);
    }
}

TEST_F(FileAccessTest, ReadReturnsLessThanTheLengthWhenTheFileShrinksAfterOpen) {
    const std::string name = path("shrinking");
    const Bytes content = patternBytes(10000, 9);
    writeBytes(name, content);
    OpenError error = OpenError::Other;
    ReadFile file = ReadFile::open(name, error);
    ASSERT_TRUE(file.isOpen());

    ASSERT_EQ(::truncate(name.c_str(), 3000), 0);

    Bytes buffer(10000);
    EXPECT_EQ(file.read(buffer.data(), 10000), 3000);
    EXPECT_TRUE(std::equal(content.begin(), content.begin() + 3000, buffer.begin()));
    EXPECT_EQ(file.read(buffer.data(), 10000), 0);
    EXPECT_EQ(file.length(), 10000);
}

TEST_F(FileAccessTest, OpenRefusesWhatCannotBeEditedWithoutLeavingADescriptorOpen) {
    writeBytes(path("plain"), patternBytes(10, 1));
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketName = path("socket");
    ASSERT_LT(socketName.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.c_str(), socketName.size() + 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        const char* what;
        std::string name;
        OpenError expected;
    };
    const Case cases[] = {
        {"missing file", path("missing"), OpenError::NotFound},
        {"missing folder", path("nowhere/missing"), OpenError::NotFound},
        {"directory", path("folder"), OpenError::NotRegular},
        {"FIFO with no writer", path("fifo"), OpenError::NotRegular},
        {"socket", socketName, OpenError::NotRegular},
        {"/dev/null", "/dev/null", OpenError::NotRegular},
        {"/dev/zero", "/dev/zero", OpenError::NotRegular},
        // Cut at the NUL, the name would open "plain".
        {"NUL in the name", path("plain") + std::string(1, '\0') + "tail", OpenError::Other},
        {"file used as a folder", path("plain/inner"), OpenError::Other},
        {"component longer than NAME_MAX", path(std::string(300, 'n')), OpenError::NameTooLong},
        {"longer than PATH_MAX", path(std::string(5000, 'n')), OpenError::NameTooLong},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = openDescriptors();
        // A blocking open of the FIFO would wait for a writer forever; end the run instead.
        ::alarm(20);
        OpenError error = OpenError::None;
        ReadFile file = ReadFile::open(c.name, error);
        ::alarm(0);
        EXPECT_EQ(error, c.expected);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(openDescriptors(), before);
    }
    EXPECT_FALSE(fs::exists(path("missing")));
    EXPECT_FALSE(fs::exists(path("nowhere")));
    EXPECT_EQ(modeOf(path("fifo")) & 0777, 0644u);
    ::close(listener);
}

TEST_F(FileAccessTest, AQuotedNameThatFailsToOpenIsMalformed) {
    enterDirectory();
    writeBytes("plain", patternBytes(5, 1));
    writeBytes("\"quoted\"", patternBytes(5, 2));

    struct Case {
        std::string name;
        OpenError expected;
    };
    const Case cases[] = {
        {"\"plain\"", OpenError::MalformedName},  // the caller unwraps and retries
        // Unwrapped, its last component would fit NAME_MAX.
        {"\"" + std::string(254, 'q') + "\"", OpenError::MalformedName},
        // Not even unwrapped could the system take it.
        {"\"" + std::string(PATH_MAX, 'q') + "\"", OpenError::NameTooLong},
        {"\"" + path("plain") + "\"", OpenError::MalformedName},
        {"\"absent\"", OpenError::MalformedName},
        {"\"\"", OpenError::MalformedName},
        {"\"quoted\"", OpenError::None},  // quotes are part of a real name here
        {"\"", OpenError::NotFound},
        {"\"plain", OpenError::NotFound},
        {"plain\"", OpenError::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenError error = OpenError::Other;
        ReadFile file = ReadFile::open(c.name, error);
        EXPECT_EQ(error, c.expected);
        EXPECT_EQ(file.isOpen(), c.expected == OpenError::None);
    }
}

TEST_F(FileAccessTest, FilesPastTwoAndFourGiBOpenWithTheirLength) {
    for (const std::int64_t size : {kTwoGiB - 1, kTwoGiB, 2 * kTwoGiB + 1}) {
        SCOPED_TRACE(size);
        const std::string name = path("sparse");
        writeBytes(name, {});
        ASSERT_EQ(::truncate(name.c_str(), size), 0) << std::strerror(errno);
        const std::size_t before = openDescriptors();
        {
            OpenError error = OpenError::Other;
            ReadFile file = ReadFile::open(name, error);
            EXPECT_EQ(error, OpenError::None);
            ASSERT_TRUE(file.isOpen());
            EXPECT_EQ(file.length(), size);
        }
        EXPECT_EQ(openDescriptors(), before);
    }
}

TEST_F(FileAccessTest, ANameThatIsNotUtf8Opens) {
    const std::string name = path("\x82\xa0\xff\xfe.bin");
    const Bytes content = patternBytes(300, 4);
    writeBytes(name, content);
    OpenError error = OpenError::Other;
    ReadFile file = ReadFile::open(name, error);
    ASSERT_EQ(error, OpenError::None);
    Bytes buffer(400);
    ASSERT_EQ(file.read(buffer.data(), 400), 300);
    buffer.resize(300);
    EXPECT_EQ(buffer, content);
}

TEST_F(FileAccessTest, MovingAndClosingHandOverOrReleaseTheDescriptor) {
    writeBytes(path("a"), patternBytes(100, 1));
    writeBytes(path("b"), patternBytes(200, 2));
    const std::size_t before = openDescriptors();
    {
        OpenError error = OpenError::Other;
        ReadFile first = ReadFile::open(path("a"), error);
        ReadFile moved(std::move(first));
        // NOLINTNEXTLINE(bugprone-use-after-move): what a moved-from file does is the point.
        EXPECT_FALSE(first.isOpen());
        Bytes buffer(300);
        EXPECT_EQ(first.read(buffer.data(), 10), -1);
        EXPECT_EQ(moved.length(), 100);

        ReadFile second = ReadFile::open(path("b"), error);
        moved = std::move(second);  // must close "a"
        EXPECT_EQ(openDescriptors(), before + 1);
        EXPECT_EQ(moved.read(buffer.data(), 300), 200);

        moved.close();
        EXPECT_FALSE(moved.isOpen());
        EXPECT_EQ(moved.read(buffer.data(), 10), -1);
        EXPECT_EQ(openDescriptors(), before);
        moved = ReadFile::open(path("a"), error);
        EXPECT_TRUE(moved.isOpen());
    }
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FileAccessTest, AFileTheUserMayNotReadIsOther) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    const std::string name = path("secret");
    writeBytes(name, patternBytes(10, 1));
    ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        OpenError error = OpenError::None;
        ReadFile file = ReadFile::open(name, error);
        ::_exit(error == OpenError::Other && !file.isOpen() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace veldran
