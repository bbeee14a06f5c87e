#include "platform/FileAccess.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fake/TempDir.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace veldran {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int64_t kTwoGiB = std::int64_t{1} << 31;

[[nodiscard]] Bytes patternBytes(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    }
    return bytes;
}

void writeBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

[[nodiscard]] Bytes readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[nodiscard]] std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Counts this process's descriptors, so that a refused open that leaks one shows.
[[nodiscard]] std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

[[nodiscard]] mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

[[nodiscard]] bool isSymlink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

[[nodiscard]] bool setImmutable(const std::string& path, bool immutable) {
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

class FileAccessTest : public ::testing::Test {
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
        for (const auto& point : mounts_) ::umount2(point.c_str(), MNT_DETACH);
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

TEST_F(FileAccessTest, TwoGiBIsTooLargeAndOneByteLessOpens) {
    struct Case {
        std::int64_t size;
        OpenError expected;
    };
    const Case cases[] = {
        {kTwoGiB, OpenError::TooLarge},
        {kTwoGiB - 1, OpenError::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string name = path("sparse");
        writeBytes(name, {});
        ASSERT_EQ(::truncate(name.c_str(), c.size), 0) << std::strerror(errno);
        const std::size_t before = openDescriptors();
        {
            OpenError error = OpenError::Other;
            ReadFile file = ReadFile::open(name, error);
            EXPECT_EQ(error, c.expected);
            EXPECT_EQ(file.isOpen(), c.expected == OpenError::None);
            if (file.isOpen()) {
                EXPECT_EQ(file.length(), c.size);
            }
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

TEST_F(FileAccessTest, SaveLeavesExactlyTheNewBytesAndNoTemporaryFile) {
    struct Case {
        const char* what;
        std::size_t oldSize;  // 0: no old file
        std::size_t newSize;
    };
    const Case cases[] = {
        {"new empty file", 0, 0},
        {"new file", 0, 5000},
        {"shorter over longer", 10000, 3000},
        {"longer over shorter", 3000, 10000},
        {"empty over content", 5000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = path("saved");
        fs::remove(name);
        if (c.oldSize > 0) writeBytes(name, patternBytes(c.oldSize, 1));
        const Bytes content = patternBytes(c.newSize, 2);
        ASSERT_TRUE(replaceFileContents(name, content));
        EXPECT_EQ(readBytes(name), content);
        EXPECT_EQ(fs::file_size(name), c.newSize);
        EXPECT_EQ(entries(dir_), std::vector<std::string>{"saved"});
    }
}

TEST_F(FileAccessTest, ANewFileGetsTheModeTheUmaskAllows) {
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    const Case cases[] = {{022, 0644}, {077, 0600}, {0, 0666}, {027, 0640}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        const std::string name = path("new");
        fs::remove(name);
        ::umask(c.umask);
        ASSERT_TRUE(replaceFileContents(name, patternBytes(10, 1)));
        EXPECT_EQ(modeOf(name), c.mode);
    }
}

TEST_F(FileAccessTest, AnExistingFileKeepsItsModeAndOwner) {
    const bool root = ::geteuid() == 0;
    // A strict umask shows that the old mode is applied as it was, not filtered.
    ::umask(077);
    const mode_t modes[] = {0640, 0755, 0604, 0666, 04755, 02750};
    for (const mode_t mode : modes) {
        SCOPED_TRACE(mode);
        const std::string name = path("kept");
        fs::remove(name);
        writeBytes(name, patternBytes(100, 1));
        // chown first: it clears the set-ID bits that chmod then sets.
        if (root) {
            ASSERT_EQ(::chown(name.c_str(), 1234, 5678), 0);
        }
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);

        ASSERT_TRUE(replaceFileContents(name, patternBytes(50, 2)));
        EXPECT_EQ(modeOf(name), mode);
        if (root) {
            struct stat info {};
            ASSERT_EQ(::stat(name.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, 1234u);
            EXPECT_EQ(info.st_gid, 5678u);
        }
    }
}

TEST_F(FileAccessTest, ASymbolicLinkIsFollowedAndStaysALink) {
    struct Link {
        std::string at;  // both relative to the case's folder
        std::string to;
        bool absolute = false;  // written into the link as an absolute name
    };
    struct Case {
        const char* what;
        std::vector<std::string> folders;
        std::vector<Link> links;
        std::string oldTarget;  // empty: the final target does not exist yet
        std::string save;       // the name saved to
        std::string written;    // empty: the save must fail
    };
    const Case cases[] = {
        {"relative link to a file", {}, {{"link", "target"}}, "target", "link", "target"},
        {"absolute link to a file", {}, {{"link", "target", true}}, "target", "link", "target"},
        {"dangling link", {}, {{"link", "created"}}, "", "link", "created"},
        {"dangling link read from its own folder",
         {"sub", "other"},
         {{"sub/link", "../other/created"}},
         "",
         "sub/link",
         "other/created"},
        {"chain ending in a file",
         {"sub"},
         {{"first", "sub/second"}, {"sub/second", "../target"}},
         "target",
         "first",
         "target"},
        {"chain ending nowhere",
         {},
         {{"first", "second"}, {"second", "created"}},
         "",
         "first",
         "created"},
        {"loop", {}, {{"first", "second"}, {"second", "first"}}, "", "first", ""},
        {"link to a folder", {"folder"}, {{"link", "folder"}}, "", "link", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string root = path(std::string("case-") + std::to_string(&c - cases));
        fs::create_directory(root);
        for (const auto& folder : c.folders) fs::create_directory(root + "/" + folder);
        for (const auto& link : c.links) {
            const std::string to = link.absolute ? root + "/" + link.to : link.to;
            ASSERT_EQ(::symlink(to.c_str(), (root + "/" + link.at).c_str()), 0);
        }
        if (!c.oldTarget.empty()) {
            writeBytes(root + "/" + c.oldTarget, patternBytes(300, 1));
            ASSERT_EQ(::chmod((root + "/" + c.oldTarget).c_str(), 0640), 0);
        }
        std::vector<std::string> namesBefore;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            namesBefore.push_back(entry.path().string());
        }

        const Bytes content = patternBytes(120, 5);
        const bool saved = replaceFileContents(root + "/" + c.save, content);
        EXPECT_EQ(saved, !c.written.empty());

        for (const auto& link : c.links) EXPECT_TRUE(isSymlink(root + "/" + link.at)) << link.at;
        std::vector<std::string> namesAfter;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            namesAfter.push_back(entry.path().string());
        }
        if (c.written.empty()) {
            EXPECT_EQ(namesAfter, namesBefore);
            continue;
        }
        const std::string written = root + "/" + c.written;
        EXPECT_FALSE(isSymlink(written));
        EXPECT_EQ(readBytes(written), content);
        if (!c.oldTarget.empty()) {
            EXPECT_EQ(modeOf(written), 0640u);
        }
        // Nothing but the written file may have appeared.
        if (c.oldTarget.empty()) namesBefore.push_back(written);
        std::sort(namesBefore.begin(), namesBefore.end());
        std::sort(namesAfter.begin(), namesAfter.end());
        EXPECT_EQ(namesAfter, namesBefore);
    }
}

TEST_F(FileAccessTest, SaveRefusesWhatIsNotARegularFile) {
    writeBytes(path("plain"), patternBytes(40, 1));
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    const std::string names[] = {
        path("folder"),
        path("fifo"),
        path("plain/"),
        path("plain") + std::string(1, '\0') + "tail",  // cut at the NUL it would be "plain"
        path("nowhere/new"),
        "",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(replaceFileContents(name, patternBytes(10, 2)));
    }
    EXPECT_EQ(readBytes(path("plain")), patternBytes(40, 1));
    struct stat info {};
    ASSERT_EQ(::lstat(path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(fs::is_empty(path("folder")));
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"fifo", "folder", "plain"}));
}

TEST_F(FileAccessTest, ANameAtTheLengthLimitStillSaves) {
    const std::string leaf(255, 'L');
    const Bytes content = patternBytes(64, 3);
    ASSERT_TRUE(replaceFileContents(path(leaf), content));
    EXPECT_EQ(readBytes(path(leaf)), content);
    EXPECT_EQ(entries(dir_), std::vector<std::string>{leaf});
}

TEST_F(FileAccessTest, AFullFileSystemLeavesTheOldFileIntact) {
    const std::string point = path("small");
    if (!mountSmallFileSystem(point)) {
        GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here: " << std::strerror(errno);
    }
    struct Case {
        const char* what;
        std::size_t oldSize;
        std::size_t newSize;
    };
    const Case cases[] = {
        {"new content larger than the file system", 4096, 2 << 20},
        {"both copies cannot fit at once", 600 << 10, 600 << 10},
    };
    const std::string name = point + "/old";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes old = patternBytes(c.oldSize, 1);
        writeBytes(name, old);
        EXPECT_FALSE(replaceFileContents(name, patternBytes(c.newSize, 2)));
        EXPECT_EQ(readBytes(name), old);
        EXPECT_EQ(entries(point), std::vector<std::string>{"old"});
    }
    // The failures were for room: content that fits still goes in.
    writeBytes(name, patternBytes(4096, 1));
    const Bytes fits = patternBytes(200 << 10, 3);
    EXPECT_TRUE(replaceFileContents(name, fits));
    EXPECT_EQ(readBytes(name), fits);
}

TEST_F(FileAccessTest, AFileSizeLimitFailsTheSaveInsteadOfKillingTheProgram) {
    constexpr rlim_t kLimit = 4096;
    struct Case {
        std::size_t newSize;
        bool saved;
    };
    const Case cases[] = {{2048, true}, {kLimit, true}, {kLimit + 1, false}, {8192, false}};
    const std::string name = path("limited");
    const Bytes old = patternBytes(1000, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newSize);
        writeBytes(name, old);
        const Bytes content = patternBytes(c.newSize, 2);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As the program does at start.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
            ::_exit(replaceFileContents(name, content) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.saved ? 0 : 1);
        EXPECT_EQ(readBytes(name), c.saved ? content : old);
        EXPECT_EQ(entries(dir_), std::vector<std::string>{"limited"});
    }
}

TEST_F(FileAccessTest, AnImmutableFolderOrFileLeavesTheOldFileIntact) {
    struct Case {
        const char* what;
        bool folderImmutable;  // otherwise the file is: the temporary file is written, the
                               // rename fails, and the temporary file must go
    };
    const Case cases[] = {{"immutable folder", true}, {"immutable file", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = path(c.folderImmutable ? "frozen-folder" : "open-folder");
        fs::create_directory(folder);
        const std::string name = folder + "/file";
        const Bytes old = patternBytes(500, 1);
        writeBytes(name, old);
        if (!makeImmutable(c.folderImmutable ? folder : name)) {
            GTEST_SKIP() << "cannot set the immutable attribute here: " << std::strerror(errno);
        }
        EXPECT_FALSE(replaceFileContents(name, patternBytes(800, 2)));
        EXPECT_EQ(readBytes(name), old);
        EXPECT_EQ(entries(folder), std::vector<std::string>{"file"});
    }
}

}  // namespace
}  // namespace veldran
