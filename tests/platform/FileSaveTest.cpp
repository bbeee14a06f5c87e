// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/FileSave.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/EndingSignals.h"
#include "platform/FileTestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace veldran {
namespace {

using namespace filetest;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 1234;

// ---- extended attributes ----

[[nodiscard]] std::optional<std::string> attribute(const std::string& path, const char* name) {
    const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    if (::getxattr(path.c_str(), name, value.data(), value.size()) != size) return std::nullopt;
    return value;
}

[[nodiscard]] std::set<std::string> attributeNames(const std::string& path) {
    std::string list(4096, '\0');
    const ssize_t size = ::listxattr(path.c_str(), list.data(), list.size());
    std::set<std::string> names;
    for (ssize_t at = 0; at < size;) {
        names.insert(list.data() + at);
        at += static_cast<ssize_t>(std::strlen(list.data() + at)) + 1;
    }
    return names;
}

[[nodiscard]] bool setAttribute(const std::string& path, const char* name,
                                const std::string& value) {
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

constexpr std::uint16_t kAclUserObj = 0x01, kAclUser = 0x02, kAclGroupObj = 0x04, kAclMask = 0x10,
                        kAclOther = 0x20;
constexpr std::uint32_t kAclNoId = 0xFFFFFFFF;
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t perm;  // 4 read, 2 write, 1 execute
    std::uint32_t id;
};

// The system.posix_acl_access blob: version 2, then the entries in the kernel's order.
[[nodiscard]] std::string aclBlob(std::initializer_list<AclEntry> entries) {
    std::string blob;
    const auto put = [&blob](std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) blob += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return blob;
}

// Read and write for the owner, `named` for user `id`, nothing for the rest (mode 0660).
[[nodiscard]] std::string aclGranting(std::uint32_t id, std::uint16_t named) {
    return aclBlob({{kAclUserObj, 6, kAclNoId},
                    {kAclUser, named, id},
                    {kAclGroupObj, 6, kAclNoId},
                    {kAclMask, 6, kAclNoId},
                    {kAclOther, 0, kAclNoId}});
}

// ---- other processes ----

[[nodiscard]] int waitFor(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return status;
}

// Runs `work` as the unprivileged user nobody; its result, or none when the switch failed.
[[nodiscard]] std::optional<bool> asNobody(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(2);
        }
        ::_exit(work() ? 1 : 0);
    }
    const int status = waitFor(child);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return std::nullopt;
    return WEXITSTATUS(status) == 1;
}

struct HelperRun {
    bool exited = false;
    int code = -1;  // 0 saved, 1 not saved, 7 the program's own handler ran
    int signal = 0;
    std::vector<std::string> fired;  // the shim's rules that applied, once per call
    std::string output;              // what it wrote to stdout
};

[[nodiscard]] bool fired(const HelperRun& run, const std::string& rule) {
    return std::find(run.fired.begin(), run.fired.end(), rule) != run.fired.end();
}

// Whether the last of the comma-separated rules applied at least once.
[[nodiscard]] bool firedLast(const HelperRun& run, const std::string& rules) {
    return fired(run, rules.substr(rules.rfind(',') + 1));
}

// The save helper with the fault shim preloaded. Its content is patternBytes(size, seed + 1).
[[nodiscard]] std::vector<std::string> helperCommand(const std::string& file, std::size_t size,
                                                     int seed, const char* mode) {
    return {VELDRAN_SAVE_HELPER, file, std::to_string(size), std::to_string(seed), mode};
}

[[noreturn]] void execHelper(const std::vector<std::string>& command, const std::string& faults,
                             const std::string& log) {
    ::setenv("LD_PRELOAD", VELDRAN_FAULT_SHIM, 1);
    ::setenv("VELDRAN_FAULTS", faults.c_str(), 1);
    ::setenv("VELDRAN_FAULT_LOG", log.c_str(), 1);
    // The shim comes before the sanitizer runtime in the list of libraries.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options =
        std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

[[nodiscard]] HelperRun runHelper(const std::vector<std::string>& command,
                                  const std::string& faults, const std::string& log) {
    std::filesystem::remove(log);
    HelperRun run;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
    const pid_t child = ::fork();
    if (child < 0) return run;
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        execHelper(command, faults, log);
    }
    ::close(pipeEnds[1]);
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    const int status = waitFor(child);
    run.exited = WIFEXITED(status);
    run.code = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) run.fired.push_back(line);
    return run;
}

// The helper saving in a loop until killed; `ready` gets one byte after each save.
[[nodiscard]] pid_t startSavingLoop(const std::vector<std::string>& command, int& ready) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        execHelper(command, "", "/dev/null");
    }
    ::close(pipeEnds[1]);
    ready = pipeEnds[0];
    return child;
}

// ---- what a save may leave ----

struct Scene {
    std::string folder;
    std::string leaf;
    std::vector<std::string> namesBefore;  // the folder's entries before the save
    std::optional<Bytes> old;              // none: there was no file
    Bytes fresh;
    std::string stateFolder;  // where copies go that cannot lie beside the file
};

// The state folder's files, by their full names.
[[nodiscard]] std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& name : entries(folder)) names.push_back(folder + "/" + name);
    return names;
}

// Saved: exactly the new bytes and nothing added, beside the file or in the state folder. Not
// saved: exactly the old bytes (or no file) and nothing added; or, where `copyMayStay`, anything
// in the file and one copy that holds exactly the old bytes, named for what it is, hidden beside
// the file or in the state folder.
[[nodiscard]] ::testing::AssertionResult newOrOld(const Scene& s, bool saved,
                                                  bool copyMayStay = false) {
    const std::string target = s.folder + "/" + s.leaf;
    std::vector<std::string> expected = s.namesBefore;
    if (std::find(expected.begin(), expected.end(), s.leaf) == expected.end() && saved) {
        expected.push_back(s.leaf);
    }
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> now = entries(s.folder);
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(),
                        std::back_inserter(added));
    if (now.size() != expected.size() + added.size()) {
        return ::testing::AssertionFailure() << "a name went missing from " << s.folder;
    }
    std::vector<std::string> left;
    for (const auto& name : added) left.push_back(s.folder + "/" + name);
    if (!s.stateFolder.empty()) {
        for (const auto& name : filesIn(s.stateFolder)) left.push_back(name);
    }
    if (saved) {
        if (!left.empty()) return ::testing::AssertionFailure() << "saved, and left " << left[0];
        if (readBytes(target) != s.fresh) {
            return ::testing::AssertionFailure() << "saved, without the new bytes";
        }
        return ::testing::AssertionSuccess();
    }
    if (left.empty()) {
        if (!s.old) {
            if (fs::exists(target)) return ::testing::AssertionFailure() << "failed, and made it";
        } else if (readBytes(target) != *s.old) {
            return ::testing::AssertionFailure() << "failed, without the old bytes";
        }
        return ::testing::AssertionSuccess();
    }
    if (!copyMayStay || left.size() != 1 || !s.old) {
        return ::testing::AssertionFailure() << "failed, and left " << left[0];
    }
    const std::string leaf = fs::path(left[0]).filename().string();
    if (!added.empty() && leaf.rfind("." + s.leaf.substr(0, 10), 0) != 0) {
        return ::testing::AssertionFailure() << "the copy is not hidden: " << leaf;
    }
    if (leaf.find(".veldran-old-") == std::string::npos) {
        return ::testing::AssertionFailure() << "the copy's name does not say what it is: " << leaf;
    }
    if (readBytes(left[0]) != *s.old) {
        return ::testing::AssertionFailure() << "the copy " << left[0] << " lacks the old bytes";
    }
    return ::testing::AssertionSuccess();
}

[[nodiscard]] ino_t inodeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_ino;
}

class FileSaveTest : public FileTest {
protected:
    // A state folder of the test's own, which an unprivileged user may make theirs.
    void SetUp() override {
        FileTest::SetUp();
        const char* before = std::getenv("XDG_STATE_HOME");
        if (before != nullptr) savedStateHome_ = before;
        ASSERT_EQ(::chmod(states_.path().c_str(), 0755), 0);
        fs::create_directory(stateHome_);
        ASSERT_EQ(::chmod(stateHome_.c_str(), 0777), 0);
        ::setenv("XDG_STATE_HOME", stateHome_.c_str(), 1);
    }
    void TearDown() override {
        if (savedStateHome_)
            ::setenv("XDG_STATE_HOME", savedStateHome_->c_str(), 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        FileTest::TearDown();
    }

    // A folder of its own for a case, made afresh.
    [[nodiscard]] std::string caseFolder(const std::string& name, mode_t mode = 0755) {
        std::string folder = path(name);
        fs::remove_all(folder);
        fs::create_directory(folder);
        EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
        return folder;
    }

    // The old file, and when `linked` a second name for it in the same folder.
    [[nodiscard]] Scene prepare(const std::string& folder, std::optional<Bytes> old, Bytes fresh,
                                bool linked = false) {
        Scene s{folder, "file", {}, std::move(old), std::move(fresh), stateFolder_};
        if (s.old) writeBytes(folder + "/file", *s.old);
        if (linked) fs::create_hard_link(folder + "/file", folder + "/second");
        s.namesBefore = entries(folder);
        return s;
    }

    fake::TempDir logs_;
    std::string log_ = logs_.file("fired");
    fake::TempDir states_;
    std::string stateHome_ = states_.file("state-home");
    std::string stateFolder_ = stateHome_ + "/veldran";
    std::optional<std::string> savedStateHome_;
};

// ---- contents, modes, names ----

TEST_F(FileSaveTest, SaveLeavesExactlyTheNewBytesAndNoTemporaryFile) {
    constexpr long kNoFile = -1;
    struct Case {
        const char* what;
        long oldSize;
        std::size_t newSize;
        bool linked;  // a second hard link: written in place
    };
    const Case cases[] = {
        {"new empty file", kNoFile, 0, false},
        {"new file", kNoFile, 5000, false},
        {"shorter over longer", 10000, 3000, false},
        {"longer over shorter", 3000, 10000, false},
        {"empty over content", 5000, 0, false},
        {"in place, shorter over longer", 10000, 3000, true},
        {"in place, longer over shorter", 3000, (3 << 20) + 5, true},
        {"in place, empty over content", 5000, 0, true},
        {"in place, over an empty file", 0, 5000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = caseFolder("case");
        std::optional<Bytes> old;
        if (c.oldSize != kNoFile) old = patternBytes(static_cast<std::size_t>(c.oldSize), 1);
        const Scene s = prepare(folder, old, patternBytes(c.newSize, 2), c.linked);
        const std::string name = folder + "/file";
        const ino_t before = old ? inodeOf(name) : 0;

        ASSERT_TRUE(replaceFileContents(name, s.fresh));
        EXPECT_TRUE(newOrOld(s, true));
        EXPECT_EQ(fs::file_size(name), c.newSize);
        if (c.linked) {
            EXPECT_EQ(inodeOf(name), before);
            EXPECT_EQ(readBytes(folder + "/second"), s.fresh);
            EXPECT_EQ(fs::hard_link_count(name), 2u);
        }
    }
}

// In place only the pieces that differ are written, and the file still shows that it was saved.
TEST_F(FileSaveTest, ARewriteInPlaceOfAFewChangesLeavesExactlyTheNewBytes) {
    const std::string folder = caseFolder("case");
    const Bytes old = patternBytes((9 << 20) + 3, 1);
    struct Case {
        const char* what;
        std::vector<std::size_t> changed;  // bytes that differ from the old content
        std::size_t size;
    };
    const Case cases[] = {
        {"a byte in the first piece and one in the last", {0, (8 << 20) + 1}, old.size()},
        {"nothing", {}, old.size()},
        {"a byte, and the end cut", {(4 << 20) - 1}, (6 << 20) + 7},
        {"a byte, and more at the end", {5}, (12 << 20) + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes fresh = patternBytes(c.size, 1);
        for (const std::size_t at : c.changed) fresh[at] ^= 0xFF;
        const Scene s = prepare(folder, old, fresh, /*linked=*/true);
        const timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (folder + "/file").c_str(), past, 0), 0);
        ASSERT_TRUE(replaceFileContents(folder + "/file", fresh));
        EXPECT_TRUE(newOrOld(s, true));
        EXPECT_EQ(readBytes(folder + "/second"), fresh);
        struct stat info {};
        ASSERT_EQ(::stat((folder + "/file").c_str(), &info), 0);
        EXPECT_GT(info.st_mtime, 1000000000);
        fs::remove(folder + "/second");
    }
}

TEST_F(FileSaveTest, ANewFileGetsTheModeTheUmaskAllows) {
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
        // The same where the new file cannot be made unnamed; the helper inherits the umask.
        fs::remove(name);
        const HelperRun run =
            runHelper(helperCommand(name, 10, 1, "once"), "open:tmpfile:95", log_);
        EXPECT_TRUE(firedLast(run, "open:tmpfile:95"));
        EXPECT_EQ(run.code, 0);
        EXPECT_EQ(modeOf(name), c.mode);
    }
}

TEST_F(FileSaveTest, AnExistingFileKeepsItsModeAndOwner) {
    const bool root = ::geteuid() == 0;
    // A strict umask shows that the old mode is applied as it was, not filtered.
    ::umask(077);
    const mode_t modes[] = {0640, 0755, 0604, 0666, 04755, 02750};
    for (const bool linked : {false, true}) {
        for (const mode_t mode : modes) {
            SCOPED_TRACE(std::to_string(mode) + (linked ? " in place" : ""));
            const std::string folder = caseFolder("case");
            const std::string name = folder + "/kept";
            writeBytes(name, patternBytes(100, 1));
            if (linked) fs::create_hard_link(name, folder + "/second");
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
}

TEST_F(FileSaveTest, ASymbolicLinkIsFollowedAndStaysALink) {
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

TEST_F(FileSaveTest, OpenRefusesWhatIsNotARegularFileAndMakesNothing) {
    writeBytes(path("plain"), patternBytes(40, 1));
    fs::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    const std::string names[] = {
        path("folder"),
        path("fifo"),
        path("plain/"),
        path("plain") + std::string(1, '\0') + "tail",  // cut at the NUL it would be "plain"
        path("nowhere/new"),
        "/dev/null",
        "",
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        const std::size_t before = openDescriptors();
        EXPECT_FALSE(FileSave::open(name).has_value());
        EXPECT_EQ(openDescriptors(), before);
    }
    EXPECT_EQ(readBytes(path("plain")), patternBytes(40, 1));
    struct stat info {};
    ASSERT_EQ(::lstat(path("fifo").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(fs::is_empty(path("folder")));
    EXPECT_EQ(entries(dir_), (std::vector<std::string>{"fifo", "folder", "plain"}));
}

TEST_F(FileSaveTest, ANameAtTheLengthLimitStillSaves) {
    const std::string leaf(255, 'L');
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replaced");
        const std::string folder = caseFolder("case");
        writeBytes(folder + "/" + leaf, patternBytes(64, 1));
        if (linked) fs::create_hard_link(folder + "/" + leaf, folder + "/second");
        const Bytes content = patternBytes(64, 3);
        ASSERT_TRUE(replaceFileContents(folder + "/" + leaf, content));
        EXPECT_EQ(readBytes(folder + "/" + leaf), content);
        EXPECT_EQ(entries(folder).size(), linked ? 2u : 1u);
    }
}

// ---- the two steps ----

TEST_F(FileSaveTest, NothingChangesUntilWriteAndWriteEndsTheSave) {
    struct Case {
        const char* what;
        bool exists;
        bool linked;
        bool copyWhileOpen;  // a hidden copy of the old bytes lies beside it between the steps
    };
    const Case cases[] = {
        {"new file", false, false, false},
        {"replaced", true, false, false},
        {"in place", true, true, true},
    };
    for (const auto& c : cases) {
        for (const bool written : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (written ? ", written" : ", dropped unwritten"));
            const std::string folder = caseFolder("case");
            std::optional<Bytes> old;
            if (c.exists) old = patternBytes(3000, 1);
            const Scene s = prepare(folder, old, patternBytes(2000, 2), c.linked);
            const std::size_t descriptors = openDescriptors();
            {
                auto save = FileSave::open(folder + "/file");
                ASSERT_TRUE(save.has_value());
                const auto between = entries(folder);
                EXPECT_EQ(between.size(), s.namesBefore.size() + (c.copyWhileOpen ? 1 : 0));
                // The old bytes are untouched, and any hidden copy holds them all.
                EXPECT_TRUE(newOrOld(s, false, c.copyWhileOpen));
                if (old) {
                    EXPECT_EQ(readBytes(folder + "/file"), *old);
                }
                if (written) {
                    FileSave moved = std::move(*save);
                    EXPECT_FALSE(save->write(s.fresh));  // moved from
                    EXPECT_TRUE(moved.write(s.fresh));
                    EXPECT_FALSE(moved.write(s.fresh));         // the save has ended
                    EXPECT_EQ(openDescriptors(), descriptors);  // and let its descriptors go
                }
            }
            EXPECT_TRUE(newOrOld(s, written));
            EXPECT_EQ(openDescriptors(), descriptors);
        }
    }
}

// ---- what the user may do ----

TEST_F(FileSaveTest, AnOrdinaryUserSavesOnlyWhatTheyMayWriteAndGrantsNothingMore) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t owner;
        gid_t group;
        mode_t mode;
        std::string acl;            // system.posix_acl_access, if any
        const char* securityValue;  // security.veldran, which only root may set
        bool saved;
        bool inPlace;
    };
    const Case cases[] = {
        {"own read-only file", 0777, kNobody, kNobody, 0444, "", nullptr, false, false},
        {"another user's file", 0777, kOtherUser, kOtherUser, 0644, "", nullptr, false, false},
        {"an ACL that lets the user only read", 0777, kOtherUser, kOtherUser, 0660,
         aclGranting(kNobody, 4), nullptr, false, false},
        // The folder takes no new entry, so the copy of the old bytes goes to the state folder.
        {"own file in a folder the user may not write", 0755, kNobody, kNobody, 0644, "", nullptr,
         true, true},
        {"a group-writable file in a folder the user may not write", 0755, kOtherUser, kNobody,
         0664, "", nullptr, true, true},
        {"another user's file that all may write", 0777, kOtherUser, kOtherUser, 0666, "", nullptr,
         true, true},
        {"the same in a sticky folder", 01777, kOtherUser, kOtherUser, 0666, "", nullptr, true,
         true},
        {"an ACL that lets the user write", 0777, kOtherUser, kOtherUser, 0660,
         aclGranting(kNobody, 6), nullptr, true, true},
        {"own file of a group the user is not in", 0777, kNobody, kOtherUser, 0664, "", nullptr,
         true, true},
        {"own file with an attribute the user may not set", 0777, kNobody, kNobody, 0644, "",
         "kept", true, true},
        {"own file with an ACL", 0777, kNobody, kNobody, 0660, aclGranting(kOtherUser, 6), nullptr,
         true, false},
        {"own set-user-ID file", 0777, kNobody, kNobody, 04755, "", nullptr, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = caseFolder("case", c.folderMode);
        const Scene s = prepare(folder, patternBytes(5000, 1), patternBytes(4000, 2));
        const std::string name = folder + "/file";
        ASSERT_EQ(::chown(name.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(name.c_str(), c.mode), 0);
        if (!c.acl.empty()) {
            ASSERT_TRUE(setAttribute(name, "system.posix_acl_access", c.acl));
        }
        if (c.securityValue != nullptr) {
            ASSERT_TRUE(setAttribute(name, "security.veldran", c.securityValue))
                << std::strerror(errno);
        }
        const auto namesBefore = attributeNames(name);
        const auto aclBefore = attribute(name, "system.posix_acl_access");
        const ino_t inode = inodeOf(name);

        const auto saved = asNobody([&] { return replaceFileContents(name, s.fresh); });
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(*saved, c.saved);
        EXPECT_TRUE(newOrOld(s, c.saved));
        struct stat info {};
        ASSERT_EQ(::stat(name.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(attributeNames(name), namesBefore);
        EXPECT_EQ(attribute(name, "system.posix_acl_access"), aclBefore);
        if (c.securityValue != nullptr) {
            EXPECT_EQ(attribute(name, "security.veldran"), c.securityValue);
        }
        if (c.saved) {
            EXPECT_EQ(inodeOf(name) == inode, c.inPlace);
        }
    }
}

TEST_F(FileSaveTest, AttributesAndAclsAreKeptAndTheFolderDefaultAclIsNotGained) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for file capabilities";
    vfs_cap_data capabilities{};
    capabilities.magic_etc = VFS_CAP_REVISION_2;
    capabilities.data[0].permitted = 1u << CAP_NET_BIND_SERVICE;
    const std::string capabilityBlob(reinterpret_cast<const char*>(&capabilities), XATTR_CAPS_SZ_2);
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, std::string>> attributes;
        bool folderDefaultAcl;
    };
    const Case cases[] = {
        {"user attributes", {{"user.one", "1"}, {"user.two", std::string(3000, 't')}}, false},
        {"an ACL", {{"system.posix_acl_access", aclGranting(kOtherUser, 6)}}, false},
        // Any write drops them; they come back only if set again afterwards.
        {"file capabilities", {{"security.capability", capabilityBlob}}, false},
        {"no ACL in a folder with a default ACL", {{"user.one", "1"}}, true},
    };
    for (const auto& c : cases) {
        for (const bool linked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (linked ? ", in place" : ""));
            const std::string folder = caseFolder("case");
            const Scene s = prepare(folder, patternBytes(3000, 1), patternBytes(2000, 2), linked);
            const std::string name = folder + "/file";
            ASSERT_EQ(::chmod(name.c_str(), 0660), 0);
            for (const auto& [key, value] : c.attributes) {
                ASSERT_TRUE(setAttribute(name, key, value)) << key << ": " << std::strerror(errno);
            }
            if (c.folderDefaultAcl) {
                ASSERT_TRUE(
                    setAttribute(folder, "system.posix_acl_default", aclGranting(kOtherUser, 7)));
            }
            std::map<std::string, std::optional<std::string>> before;
            for (const auto& key : attributeNames(name)) before[key] = attribute(name, key.c_str());

            ASSERT_TRUE(replaceFileContents(name, s.fresh));
            EXPECT_TRUE(newOrOld(s, true));
            std::map<std::string, std::optional<std::string>> after;
            for (const auto& key : attributeNames(name)) after[key] = attribute(name, key.c_str());
            EXPECT_EQ(after, before);
            EXPECT_EQ(modeOf(name), 0660u);
        }
    }
}

TEST_F(FileSaveTest, AReadOnlyMountRefusesTheSaveEvenToRoot) {
    const std::string source = caseFolder("source");
    const Scene s = prepare(source, patternBytes(700, 1), patternBytes(800, 2));
    const std::string view = path("view");
    if (!mountReadOnlyView(source, view)) {
        GTEST_SKIP() << "cannot mount a read-only view here: " << std::strerror(errno);
    }
    EXPECT_FALSE(FileSave::open(view + "/file").has_value());
    EXPECT_FALSE(replaceFileContents(view + "/new", s.fresh));
    EXPECT_TRUE(newOrOld(s, false));
}

// ---- faults of the system ----

TEST_F(FileSaveTest, AFullFileSystemLeavesTheOldFileIntact) {
    const std::string point = path("small");
    if (!mountSmallFileSystem(point)) {
        GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here: " << std::strerror(errno);
    }
    struct Case {
        const char* what;
        std::size_t oldSize;
        std::size_t newSize;
        bool linked;
    };
    const Case cases[] = {
        {"new content larger than the file system", 4096, 2 << 20, false},
        {"both copies cannot fit at once", 600 << 10, 600 << 10, false},
        {"in place, no room for the copy of the old content", 600 << 10, 100, true},
        // The write stops part way and the old content is put back from the copy.
        {"in place, new content larger than the file system", 4096, 2 << 20, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& name : entries(point)) fs::remove(point + "/" + name);
        const Scene s =
            prepare(point, patternBytes(c.oldSize, 1), patternBytes(c.newSize, 2), c.linked);
        EXPECT_FALSE(replaceFileContents(point + "/file", s.fresh));
        EXPECT_TRUE(newOrOld(s, false));
    }
    // The failures were for room: content that fits still goes in.
    for (const bool linked : {false, true}) {
        for (const auto& name : entries(point)) fs::remove(point + "/" + name);
        const Scene s = prepare(point, patternBytes(4096, 1), patternBytes(200 << 10, 3), linked);
        EXPECT_TRUE(replaceFileContents(point + "/file", s.fresh));
        EXPECT_TRUE(newOrOld(s, true));
    }
}

TEST_F(FileSaveTest, AFileSizeLimitFailsTheSaveInsteadOfKillingTheProgram) {
    constexpr rlim_t kLimit = 4096;
    struct Case {
        std::size_t newSize;
        bool saved;
    };
    const Case cases[] = {{2048, true}, {kLimit, true}, {kLimit + 1, false}, {8192, false}};
    for (const bool linked : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.newSize) + (linked ? " in place" : ""));
            const std::string folder = caseFolder("case");
            const Scene s =
                prepare(folder, patternBytes(1000, 1), patternBytes(c.newSize, 2), linked);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // As the program does at start.
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{kLimit, kLimit};
                if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
                ::_exit(replaceFileContents(folder + "/file", s.fresh) ? 0 : 1);
            }
            const int status = waitFor(child);
            ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), c.saved ? 0 : 1);
            EXPECT_TRUE(newOrOld(s, c.saved));
        }
    }
}

TEST_F(FileSaveTest, AnImmutableFolderTakesTheSaveInPlaceAndAnImmutableFileRefusesIt) {
    struct Case {
        const char* what;
        bool folderImmutable;  // otherwise the file is, which its open for writing shows
        bool linked;
        bool saved;
    };
    const Case cases[] = {
        {"immutable folder", true, false, true},
        {"immutable folder, a file with a second link", true, true, true},
        {"immutable file", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder of each case's own: an immutable one cannot be removed before the end.
        const std::string folder = caseFolder("case-" + std::to_string(&c - cases));
        const Scene s = prepare(folder, patternBytes(500, 1), patternBytes(800, 2), c.linked);
        const ino_t inode = inodeOf(folder + "/file");
        if (!makeImmutable(c.folderImmutable ? folder : folder + "/file")) {
            GTEST_SKIP() << "cannot set the immutable attribute here: " << std::strerror(errno);
        }
        EXPECT_EQ(replaceFileContents(folder + "/file", s.fresh), c.saved);
        EXPECT_TRUE(newOrOld(s, c.saved));
        EXPECT_EQ(inodeOf(folder + "/file"), inode);
        // Where no copy of the old bytes can be made anywhere, nothing changes.
        if (c.folderImmutable) {
            fs::remove_all(stateHome_);
            writeBytes(stateHome_, patternBytes(1, 1));  // a file where the folder must go
            EXPECT_FALSE(replaceFileContents(folder + "/file", patternBytes(900, 3)));
            EXPECT_EQ(readBytes(folder + "/file"), s.fresh);
            fs::remove(stateHome_);
            fs::create_directory(stateHome_);
        }
    }
}

// ---- faults of single calls, through the shim ----

// How the helper's save goes: what lies there before, and what the shim refuses throughout.
struct Strategy {
    const char* what;
    bool exists;
    bool linked;
    const char* always;             // rules in force for the whole run
    std::set<std::string> reached;  // calls the save must make, which the shim must see
};

const Strategy kStrategies[] = {
    {"new file", false, false, "", {"open", "write", "fsync", "linkat", "close", "rename"}},
    {"new file without O_TMPFILE",
     false,
     false,
     "open:tmpfile:95",
     {"open", "write", "fsync", "close", "rename"}},
    {"replaced",
     true,
     false,
     "",
     {"open", "write", "fsync", "linkat", "close", "rename", "fchmod", "fsetxattr"}},
    {"replaced without O_TMPFILE",
     true,
     false,
     "open:tmpfile:95",
     {"open", "write", "fsync", "close", "rename", "fchmod"}},
    {"in place",
     true,
     true,
     "",
     {"open", "write", "pread", "pwrite", "fsync", "ftruncate", "linkat", "close"}},
    {"in place without O_TMPFILE",
     true,
     true,
     "open:tmpfile:22",
     {"open", "write", "pread", "pwrite", "fsync", "ftruncate", "close"}},
};

constexpr std::size_t kOldSize = 5000;
constexpr std::size_t kNewSize = 3000;
// The copy takes three reads and writes of 1 MiB, and so does putting it back.
constexpr std::size_t kLargeOldSize = (2 << 20) + 300;
constexpr std::size_t kLargeNewSize = (1 << 20) + 700;

std::string joinRules(const char* always, const std::string& rule) {
    return *always == '\0' ? rule : std::string(always) + "," + rule;
}

TEST_F(FileSaveTest, AnyOneFailingCallLeavesTheNewBytesOrTheOld) {
    struct Fault {
        const char* call;
        const char* what;  // errno number, or "short"
        bool saved;        // the save must still succeed
        bool failed;       // the save must fail
    };
    const Fault faults[] = {
        {"write", "5", false, true},
        {"write", "short", true, false},
        {"write", "4", true, false},
        {"pwrite", "5", false, true},
        {"pwrite", "short", true, false},
        {"pwrite", "4", true, false},
        // A read of the old content fails the copy, and so the save; a read that only compares
        // a piece with the new one makes the piece be written.
        {"pread", "5", false, false},
        {"pread", "4", true, false},
        {"fsync", "5", false, false},
        {"fsync", "22", false, false},
        {"fsync", "4", true, false},
        {"close", "5", false, false},
        {"rename", "5", false, true},
        {"linkat", "5", false, true},
        {"linkat", "17", true, false},
        {"ftruncate", "5", false, true},
        {"ftruncate", "4", true, false},
        {"open", "5", false, false},
        {"open", "13", false, false},
        {"open", "17", false, false},
        {"fsetxattr", "1", false, false},
        {"fchown", "1", false, false},
        {"fchmod", "1", false, false},
    };
    const bool root = ::geteuid() == 0;
    const std::string folder = path("case");
    for (const auto& strategy : kStrategies) {
        std::set<std::string> reached;
        for (const auto& fault : faults) {
            for (int n = 1;; ++n) {
                const std::string rule =
                    std::string(fault.call) + ":" + std::to_string(n) + ":" + fault.what;
                SCOPED_TRACE(std::string(strategy.what) + ", " + rule);
                ASSERT_LT(n, 40) << "the shim fires on every call";
                fs::remove_all(folder);
                fs::create_directory(folder);
                std::optional<Bytes> old;
                if (strategy.exists) old = patternBytes(kOldSize, 1);
                const Scene s = prepare(folder, old, patternBytes(kNewSize, 2), strategy.linked);
                if (old) {
                    ASSERT_TRUE(setAttribute(folder + "/file", "user.kept", "k"));
                    // Root gives the new file away: fchown is on the path.
                    if (root) {
                        ASSERT_EQ(::chown((folder + "/file").c_str(), kOtherUser, 0), 0);
                    }
                }
                const HelperRun run =
                    runHelper(helperCommand(folder + "/file", kNewSize, 1, "once"),
                              joinRules(strategy.always, rule), log_);
                ASSERT_TRUE(run.exited) << "signal " << run.signal;
                ASSERT_LE(run.code, 1);
                const bool saved = run.code == 0;
                EXPECT_TRUE(newOrOld(s, saved));
                if (!fired(run, rule)) break;
                reached.insert(fault.call);
                if (fault.saved) {
                    EXPECT_TRUE(saved);
                }
                if (fault.failed) {
                    EXPECT_FALSE(saved);
                }
                if (old && saved) {
                    EXPECT_EQ(attribute(folder + "/file", "user.kept"), "k");
                    struct stat info {};
                    ASSERT_EQ(::stat((folder + "/file").c_str(), &info), 0);
                    if (root) {
                        EXPECT_EQ(info.st_uid, kOtherUser);
                    }
                }
                if (strategy.linked && saved) {
                    EXPECT_EQ(readBytes(folder + "/second"), s.fresh);
                }
            }
        }
        SCOPED_TRACE(strategy.what);
        for (const auto& call : strategy.reached) EXPECT_TRUE(reached.count(call)) << call;
    }
}

TEST_F(FileSaveTest, AFailedRewriteWhoseRestoreFailsTooKeepsTheOldBytesBeside) {
    struct Case {
        const char* what;
        const char* faults;
        bool copyStays;
    };
    const Case cases[] = {
        {"short write, then the next fails; the restore works", "pwrite:1:short,pwrite:2:5", false},
        {"short write, then every write fails", "pwrite:1:short,pwrite:2+:5", true},
        {"the cut fails, and again in the restore", "ftruncate:1+:5", true},
        // The copy's own, the folder's, then the file's.
        {"the file cannot be flushed, nor after the restore", "fsync:3+:5", true},
        {"the file cannot be flushed once; the restore works", "fsync:3:5", false},
    };
    const std::string folder = path("case");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const Scene s =
            prepare(folder, patternBytes(kLargeOldSize, 1), patternBytes(kLargeNewSize, 2), true);
        const HelperRun run =
            runHelper(helperCommand(folder + "/file", kLargeNewSize, 1, "once"), c.faults, log_);
        ASSERT_TRUE(run.exited);
        EXPECT_TRUE(firedLast(run, c.faults));
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(newOrOld(s, false, c.copyStays));
        EXPECT_EQ(entries(folder).size(), c.copyStays ? 3u : 2u);
        // The save names the copy it leaves, by its full name.
        if (c.copyStays) {
            ASSERT_FALSE(run.output.empty());
            EXPECT_EQ(run.output.front(), '/');
            EXPECT_EQ(readBytes(run.output), *s.old);
        } else {
            EXPECT_EQ(run.output, "");
        }
    }
    // In a folder that takes no new entry, the copy that stays is the one in the state folder.
    fs::remove_all(folder);
    fs::create_directory(folder);
    const Scene s = prepare(folder, patternBytes(kLargeOldSize, 1), patternBytes(kLargeNewSize, 2));
    if (!makeImmutable(folder)) {
        GTEST_SKIP() << "cannot set the immutable attribute here: " << std::strerror(errno);
    }
    const HelperRun run = runHelper(helperCommand(folder + "/file", kLargeNewSize, 1, "once"),
                                    "pwrite:1:short,pwrite:2+:5", log_);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(newOrOld(s, false, true));
    EXPECT_EQ(filesIn(stateFolder_), std::vector<std::string>{run.output});
}

TEST_F(FileSaveTest, AFolderThatCannotBeFlushedFailsOnlyWhatComesBeforeTheFileIsWritten) {
    struct Case {
        const char* what;
        bool linked;
        const char* faults;
        bool saved;
    };
    const Case cases[] = {
        // Past the rename the file holds the new bytes; the message must say so.
        {"after the rename", false, "fsync:dir:5", true},
        {"after the rename, without O_TMPFILE", false, "open:tmpfile:95,fsync:dir:5", true},
        // The copy's name must last through a crash before the file is touched.
        {"in place, before the file is touched", true, "fsync:dir:5", false},
        {"a file system that cannot flush folders", false, "fsync:dir:22", true},
        {"in place, on a file system that cannot flush folders", true, "fsync:dir:22", true},
    };
    const std::string folder = path("case");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const Scene s = prepare(folder, patternBytes(3000, 1), patternBytes(2000, 2), c.linked);
        const HelperRun run =
            runHelper(helperCommand(folder + "/file", 2000, 1, "once"), c.faults, log_);
        ASSERT_TRUE(run.exited);
        EXPECT_TRUE(firedLast(run, c.faults));
        EXPECT_EQ(run.code == 0, c.saved);
        EXPECT_TRUE(newOrOld(s, c.saved));
    }
}

// ---- signals ----

[[nodiscard]] std::string signalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : std::to_string(signal);
}

// Sent to the process at a chosen call of the save, an ending signal waits until the file is
// exactly new, with nothing beside it, and then ends the program as it would have.
TEST_F(FileSaveTest, AnEndingSignalDuringASaveWaitsUntilTheFileIsWhole) {
    struct Case {
        const char* what;
        bool linked;
        const char* faults;  // "%d" is the signal
    };
    const Case cases[] = {
        {"opening the new file", false, "open:1:sig%d"},
        {"writing an unnamed new file", false, "write:1:sig%d"},
        {"writing a named new file", false, "open:tmpfile:95,write:1:sig%d"},
        {"naming the new file", false, "linkat:1:sig%d"},
        {"renaming a named new file", false, "open:tmpfile:95,rename:1:sig%d"},
        {"copying the old content, unnamed", true, "write:1:sig%d"},
        {"copying the old content, named", true, "open:tmpfile:95,write:1:sig%d"},
        {"flushing the folder over the named copy", true, "fsync:2:sig%d"},
        {"rewriting the file", true, "pwrite:1:sig%d"},
        {"cutting the file", true, "ftruncate:1:sig%d"},
        {"flushing the rewritten file", true, "fsync:3:sig%d"},
    };
    const std::string folder = path("case");
    for (const int signal : endingSignals()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", " + signalName(signal));
            fs::remove_all(folder);
            fs::create_directory(folder);
            const Scene s =
                prepare(folder, patternBytes(kOldSize, 1), patternBytes(kNewSize, 2), c.linked);
            std::string faults = c.faults;
            faults.replace(faults.find("%d"), 2, std::to_string(signal));
            const HelperRun run =
                runHelper(helperCommand(folder + "/file", kNewSize, 1, "once"), faults, log_);
            EXPECT_TRUE(firedLast(run, faults));
            EXPECT_FALSE(run.exited) << "exit code " << run.code;
            EXPECT_EQ(run.signal, signal);
            EXPECT_TRUE(newOrOld(s, true));
        }
    }
}

// Outside a save an ending signal ends the program at once, as its default action does; one the
// program was started with ignored stays ignored.
TEST_F(FileSaveTest, AnEndingSignalOutsideASaveEndsTheProgramAsBefore) {
    for (const int signal : endingSignals()) {
        SCOPED_TRACE(signalName(signal));
        int ready = -1;
        const pid_t child = startSavingLoop(helperCommand(path("unused"), 0, 1, "idle"), ready);
        ASSERT_GT(child, 0);
        char byte = 0;
        pollfd wait{ready, POLLIN, 0};
        ASSERT_EQ(::poll(&wait, 1, 60000), 1);
        ASSERT_EQ(::read(ready, &byte, 1), 1);
        ::close(ready);
        ::kill(child, signal);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
    }
    EXPECT_FALSE(fs::exists(path("unused")));
}

TEST_F(FileSaveTest, SignalsWaitForTheSaveWhateverTheProgramsOwnDispositions) {
    struct Case {
        const char* what;
        const char* mode;
        bool linked;
        const char* faults;
        int code;
    };
    const Case cases[] = {
        // A program of one thread with its own handler: the handler runs once the save is done.
        {"a handler of the program", "handler", false, "open:tmpfile:95,write:1:sig15", 7},
        {"a handler of the program, in place", "handler", true, "pwrite:1:sig15", 7},
        {"an ignored signal", "ignore", false, "open:tmpfile:95,write:1:sig15", 0},
        {"ignored signals, in place", "ignore", true, "write:1:sig1,pwrite:1:sig2", 0},
    };
    const std::string folder = path("case");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const Scene s =
            prepare(folder, patternBytes(kOldSize, 1), patternBytes(kNewSize, 2), c.linked);
        const HelperRun run =
            runHelper(helperCommand(folder + "/file", kNewSize, 1, c.mode), c.faults, log_);
        ASSERT_TRUE(run.exited) << "signal " << run.signal;
        EXPECT_TRUE(firedLast(run, c.faults));
        EXPECT_EQ(run.code, c.code);
        EXPECT_TRUE(newOrOld(s, true));
    }

    // In this process: a save leaves every disposition as it found it.
    struct sigaction handler {};
    handler.sa_handler = [](int) {};
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[3];
    ASSERT_EQ(::sigaction(SIGTERM, &handler, &before[0]), 0);
    ASSERT_EQ(::sigaction(SIGINT, &ignore, &before[1]), 0);
    ASSERT_EQ(::sigaction(SIGHUP, nullptr, &before[2]), 0);
    const auto current = [](int signal) {
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        return now.sa_handler;
    };
    auto save = FileSave::open(path("file"));
    ASSERT_TRUE(save.has_value());
    EXPECT_TRUE(save->write(patternBytes(10, 1)));
    EXPECT_EQ(current(SIGTERM), handler.sa_handler);
    EXPECT_EQ(current(SIGINT), SIG_IGN);
    EXPECT_EQ(current(SIGHUP), before[2].sa_handler);
    ::sigaction(SIGTERM, &before[0], nullptr);
    ::sigaction(SIGINT, &before[1], nullptr);
}

TEST_F(FileSaveTest, SigkillLeavesNoUnnamedFileBehindAndTheOldBytesOnDisk) {
    struct Case {
        const char* what;
        bool linked;
        const char* faults;
        bool copyStays;
    };
    const Case cases[] = {
        {"writing the new file", false, "write:1:sig9", false},
        {"flushing the new file", false, "fsync:1:sig9", false},
        {"copying the old content", true, "write:1:sig9", false},
        {"rewriting the file, half done", true, "pwrite:1:short,pwrite:2:sig9", true},
        {"cutting the file", true, "ftruncate:1:sig9", true},
    };
    const std::string folder = path("case");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        fs::create_directory(folder);
        const Scene s =
            prepare(folder, patternBytes(kOldSize, 1), patternBytes(kNewSize, 2), c.linked);
        const HelperRun run =
            runHelper(helperCommand(folder + "/file", kNewSize, 1, "once"), c.faults, log_);
        EXPECT_TRUE(firedLast(run, c.faults));
        EXPECT_EQ(run.signal, SIGKILL);
        EXPECT_TRUE(newOrOld(s, false, c.copyStays));
        EXPECT_EQ(entries(folder).size(), s.namesBefore.size() + (c.copyStays ? 1 : 0));
    }
}

// Waits for the helper's first finished save, lets it go on a while, then kills it.
[[nodiscard]] int killWhileSaving(pid_t child, int ready, int signal, int delayMicroseconds) {
    char byte = 0;
    pollfd wait{ready, POLLIN, 0};
    if (::poll(&wait, 1, 60000) == 1 && ::read(ready, &byte, 1) == 1) ::usleep(delayMicroseconds);
    ::kill(child, signal);
    // Open until the end: a save that has just finished may still tell of itself, and a closed
    // pipe would end it by SIGPIPE before the signal it was sent.
    const int status = waitFor(child);
    ::close(ready);
    return status;
}

TEST_F(FileSaveTest, KillingASaveAtAnyMomentLeavesOneWholeFile) {
    constexpr std::size_t kSize = 2 << 20;
    struct Case {
        const char* what;
        int signal;
        bool linked;
        bool copyMayStay;  // a whole content may be left in one hidden file
    };
    const Case cases[] = {
        {"SIGTERM, replaced", SIGTERM, false, false},
        {"SIGTERM, in place", SIGTERM, true, false},
        // Between naming the new file and renaming it over the old lie a few microseconds.
        {"SIGKILL, replaced", SIGKILL, false, true},
        // Mid-rewrite, the old content is in the hidden copy.
        {"SIGKILL, in place", SIGKILL, true, true},
    };
    const std::string folder = path("case");
    for (const auto& c : cases) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            fs::remove_all(folder);
            fs::create_directory(folder);
            const Scene s =
                prepare(folder, patternBytes(kSize, 1), patternBytes(kSize, 2), c.linked);
            int ready = -1;
            const pid_t child =
                startSavingLoop(helperCommand(folder + "/file", kSize, 1, "loop"), ready);
            ASSERT_GT(child, 0);
            const int status = killWhileSaving(child, ready, c.signal, round * 5000);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.signal);
            // The loop alternates the two contents, so either may be the one saved last, and a
            // copy left by SIGKILL holds the one the rewrite began from.
            const auto whole = [&s](const Bytes& bytes) {
                return bytes == *s.old || bytes == s.fresh;
            };
            std::vector<std::string> added;
            for (const auto& name : entries(folder)) {
                if (!std::binary_search(s.namesBefore.begin(), s.namesBefore.end(), name)) {
                    added.push_back(name);
                }
            }
            ASSERT_LE(added.size(), c.copyMayStay ? 1u : 0u);
            if (added.empty()) {
                EXPECT_TRUE(whole(readBytes(folder + "/file")));
            } else {
                EXPECT_EQ(added[0].front(), '.');
                EXPECT_TRUE(whole(readBytes(folder + "/" + added[0])));
            }
        }
    }
}

// Saves of a large file, in place and replacing, ended by ending signals at random moments:
// each leaves the file exactly old or exactly new and nothing beside it.
TEST_F(FileSaveTest, LargeSavesUnderRandomSignalsLeaveOneWholeFileAndNothingBeside) {
    constexpr std::size_t kSize = std::size_t{256} << 20;
    const std::span<const int> signals = endingSignals();
    std::mt19937 random(20261221);
    const std::string folder = path("case");
    fs::create_directory(folder);
    const Bytes first = patternBytes(kSize, 2);
    const Bytes second = patternBytes(kSize, 1);
    for (const bool linked : {false, true}) {
        const Scene s = prepare(folder, second, first, linked);
        for (int round = 0; round < 3; ++round) {
            const int signal = signals[random() % signals.size()];
            const int delay = static_cast<int>(random() % 400000);
            SCOPED_TRACE(std::string(linked ? "in place" : "replaced") + ", " + signalName(signal) +
                         " after " + std::to_string(delay) + " us");
            int ready = -1;
            const pid_t child =
                startSavingLoop(helperCommand(folder + "/file", kSize, 1, "loop"), ready);
            ASSERT_GT(child, 0);
            const int status = killWhileSaving(child, ready, signal, delay);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), signal);
            EXPECT_EQ(entries(folder), s.namesBefore);
            EXPECT_TRUE(filesIn(stateFolder_).empty());
            const Bytes now = readBytes(folder + "/file");
            EXPECT_TRUE(now == first || now == second);
        }
        fs::remove_all(folder);
        fs::create_directory(folder);
    }
}

}  // namespace
}  // namespace veldran
