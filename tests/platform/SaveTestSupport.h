// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the save's tests share: the folders, the save helper run in a process of its own with the
// fault shim, the check of what a save may leave, and attributes and ACLs to give a file.

#include "platform/FileSave.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/EndingSignals.h"
#include "platform/FileTestSupport.h"
#include "platform/OldCopies.h"
#include "platform/PieceBackup.h"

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

namespace veldran::savetest {

using namespace filetest;

constexpr uid_t kNobody = 65534;
constexpr uid_t kOtherUser = 1234;

// ---- extended attributes ----

[[nodiscard]] inline std::optional<std::string> attribute(const std::string& path,
                                                          const char* name) {
    const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    if (::getxattr(path.c_str(), name, value.data(), value.size()) != size) return std::nullopt;
    return value;
}

[[nodiscard]] inline std::set<std::string> attributeNames(const std::string& path) {
    std::string list(4096, '\0');
    const ssize_t size = ::listxattr(path.c_str(), list.data(), list.size());
    std::set<std::string> names;
    for (ssize_t at = 0; at < size;) {
        names.insert(list.data() + at);
        at += static_cast<ssize_t>(std::strlen(list.data() + at)) + 1;
    }
    return names;
}

[[nodiscard]] inline bool setAttribute(const std::string& path, const char* name,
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
[[nodiscard]] inline std::string aclBlob(std::initializer_list<AclEntry> entries) {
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
[[nodiscard]] inline std::string aclGranting(std::uint32_t id, std::uint16_t named) {
    return aclBlob({{kAclUserObj, 6, kAclNoId},
                    {kAclUser, named, id},
                    {kAclGroupObj, 6, kAclNoId},
                    {kAclMask, 6, kAclNoId},
                    {kAclOther, 0, kAclNoId}});
}

// ---- other processes ----

[[nodiscard]] inline int waitFor(pid_t child) {
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return -1;
    return status;
}

// Runs `work` as the unprivileged user nobody; its result, or none when the switch failed.
[[nodiscard]] inline std::optional<bool> asNobody(const std::function<bool()>& work) {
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

[[nodiscard]] inline bool fired(const HelperRun& run, const std::string& rule) {
    return std::find(run.fired.begin(), run.fired.end(), rule) != run.fired.end();
}

// Whether the last of the comma-separated rules applied at least once.
[[nodiscard]] inline bool firedLast(const HelperRun& run, const std::string& rules) {
    return fired(run, rules.substr(rules.rfind(',') + 1));
}

// The save helper with the fault shim preloaded. Its content is patternBytes(size, seed + 1).
[[nodiscard]] inline std::vector<std::string> helperCommand(const std::string& file,
                                                            std::size_t size, int seed,
                                                            const char* mode) {
    return {VELDRAN_SAVE_HELPER, file, std::to_string(size), std::to_string(seed), mode};
}

// The fault shim by a name the loader takes: LD_PRELOAD splits its list at blanks and colons,
// which the checkout's path may hold, so the helper preloads a link to the shim in a folder of
// /tmp's own, made once by the test process (before any fork) and removed when it ends.
[[nodiscard]] inline const std::string& preloadableShim() {
    struct Link {
        std::string folder = "/tmp/veldran-shim-XXXXXX";
        std::string path;
        Link() {
            if (::mkdtemp(folder.data()) == nullptr) return;
            path = folder + "/libveldran_fault_shim.so";
            if (::symlink(VELDRAN_FAULT_SHIM, path.c_str()) != 0) path.clear();
        }
        ~Link() {
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        }
        Link(const Link&) = delete;
        Link& operator=(const Link&) = delete;
    };
    static const Link link;
    return link.path;
}

[[noreturn]] inline void execHelper(const std::vector<std::string>& command,
                                    const std::string& shim, const std::string& faults,
                                    const std::string& log) {
    ::setenv("LD_PRELOAD", shim.c_str(), 1);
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

[[nodiscard]] inline HelperRun runHelper(const std::vector<std::string>& command,
                                         const std::string& faults, const std::string& log) {
    std::filesystem::remove(log);
    HelperRun run;
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return run;
    const std::string& shim = preloadableShim();
    const pid_t child = ::fork();
    if (child < 0) return run;
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        execHelper(command, shim, faults, log);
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
[[nodiscard]] inline pid_t startSavingLoop(const std::vector<std::string>& command, int& ready,
                                           const std::string& faults = "") {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return -1;
    const std::string& shim = preloadableShim();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        execHelper(command, shim, faults, "/dev/null");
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
[[nodiscard]] inline std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    if (!fs::is_directory(folder)) return names;
    for (const auto& name : entries(folder)) names.push_back(folder + "/" + name);
    return names;
}

// What the folder and the state folder hold beyond what they held before the save (and the
// file itself, once there is one), by full names.
// `besideFile` gets the leaves of those beside the file, `missing` whether a name expected there
// is gone.
[[nodiscard]] inline std::vector<std::string> addedBy(
    const Scene& s, bool fileMade, std::vector<std::string>* besideFile = nullptr,
    bool* missing = nullptr) {
    std::vector<std::string> expected = s.namesBefore;
    if (fileMade && std::find(expected.begin(), expected.end(), s.leaf) == expected.end()) {
        expected.push_back(s.leaf);
    }
    std::sort(expected.begin(), expected.end());
    const std::vector<std::string> now = entries(s.folder);
    std::vector<std::string> added;
    std::set_difference(now.begin(), now.end(), expected.begin(), expected.end(),
                        std::back_inserter(added));
    if (missing != nullptr) *missing = now.size() != expected.size() + added.size();
    std::vector<std::string> left;
    for (const auto& name : added) left.push_back(s.folder + "/" + name);
    if (besideFile != nullptr) *besideFile = added;
    if (!s.stateFolder.empty()) {
        for (const auto& name : filesIn(s.stateFolder)) left.push_back(name);
    }
    return left;
}

// What the next open makes of what a save that was cut short left: every backup dealt with and
// gone, and the file exactly one of `wholes`, with nothing added beside it or in the state
// folder. Where the open cannot tell a page torn by the save from another program's change, it
// is told to put the old bytes back (`asked` says whether it had to).
[[nodiscard]] inline ::testing::AssertionResult wholeAfterOpen(
    const Scene& s, std::initializer_list<const Bytes*> wholes, bool* asked = nullptr) {
    const std::string target = s.folder + "/" + s.leaf;
    if (asked != nullptr) *asked = false;
    const auto putBack = [asked](const std::string&) {
        if (asked != nullptr) *asked = true;
        return UnsureChoice::PutBack;
    };
    for (const InterruptedSave& done : finishInterruptedSaves(target, putBack)) {
        if (done.outcome == InterruptedSave::Outcome::Kept ||
            done.outcome == InterruptedSave::Outcome::InUse) {
            return ::testing::AssertionFailure()
                   << "the open could not use " << done.backup << ": " << done.failure;
        }
    }
    const std::vector<std::string> left = addedBy(s, fs::exists(target));
    if (!left.empty())
        return ::testing::AssertionFailure() << "after the open, " << left[0] << " is left";
    const Bytes now = readBytes(target);
    for (const Bytes* whole : wholes) {
        if (now == *whole) return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "after the open, the file is torn";
}

// Saved: exactly the new bytes and nothing added, beside the file or in the state folder. Not
// saved: exactly the old bytes (or no file) and nothing added; or, where `backupMayStay`, one
// backup of the old pieces, named for what it is, hidden beside the file or in the state folder,
// and never listed as a whole copy, from which the next open puts the old bytes back.
[[nodiscard]] inline ::testing::AssertionResult newOrOld(const Scene& s, bool saved,
                                                         bool backupMayStay = false) {
    const std::string target = s.folder + "/" + s.leaf;
    std::vector<std::string> added;
    bool missing = false;
    const std::vector<std::string> left = addedBy(s, saved, &added, &missing);
    if (missing) return ::testing::AssertionFailure() << "a name went missing from " << s.folder;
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
    if (!backupMayStay || left.size() != 1 || !s.old) {
        return ::testing::AssertionFailure() << "failed, and left " << left[0];
    }
    const std::string leaf = fs::path(left[0]).filename().string();
    if (!added.empty() && leaf.rfind("." + s.leaf.substr(0, 10), 0) != 0) {
        return ::testing::AssertionFailure() << "the backup is not hidden: " << leaf;
    }
    if (leaf.find(".veldran-pieces-") == std::string::npos) {
        return ::testing::AssertionFailure()
               << "the backup's name does not say what it is: " << leaf;
    }
    if (!findOldCopies(target).empty()) {
        return ::testing::AssertionFailure() << "the backup is listed as a whole copy: " << leaf;
    }
    // A failed save may have written the file whole before it failed, and its undoing failed.
    return wholeAfterOpen(s, {&*s.old, &s.fresh});
}

[[nodiscard]] inline ino_t inodeOf(const std::string& path) {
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

    // The same in `folder` emptied first, or made, for each case of a table.
    [[nodiscard]] Scene prepareAnew(const std::string& folder, std::optional<Bytes> old,
                                    Bytes fresh, bool linked = false) {
        fs::remove_all(folder);
        fs::create_directory(folder);
        return prepare(folder, std::move(old), std::move(fresh), linked);
    }

    fake::TempDir logs_;
    std::string log_ = logs_.file("fired");
    fake::TempDir states_;
    std::string stateHome_ = states_.file("state-home");
    std::string stateFolder_ = stateHome_ + "/veldran";
    std::optional<std::string> savedStateHome_;
};

constexpr std::size_t kOldSize = 5000;
constexpr std::size_t kNewSize = 3000;
// The copy takes three reads and writes of 1 MiB, and so does putting it back.
constexpr std::size_t kLargeOldSize = (2 << 20) + 300;
constexpr std::size_t kLargeNewSize = (1 << 20) + 700;

inline std::string joinRules(const char* always, const std::string& rule) {
    return *always == '\0' ? rule : std::string(always) + "," + rule;
}

[[nodiscard]] inline std::string signalName(int signal) {
    const char* name = sigabbrev_np(signal);
    return name != nullptr ? std::string("SIG") + name : std::to_string(signal);
}

// Waits for the helper's first finished save, lets it go on a while, then kills it.
[[nodiscard]] inline int killWhileSaving(pid_t child, int ready, int signal,
                                         int delayMicroseconds) {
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

}  // namespace veldran::savetest
