// SPDX-License-Identifier: GPL-3.0-or-later

// Faults of the system and of single calls: a save leaves the new bytes or the old.

#include "platform/OldCopies.h"
#include "platform/SaveTestSupport.h"

namespace veldran {
namespace {

using namespace filetest;
using namespace savetest;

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

// ---- faults of single calls, through the shim ----

// How the helper's save goes: what lies there before, and what the shim refuses throughout.
struct Strategy {
    const char* what;
    bool exists;
    bool linked;
    const char* always;             // rules in force for the whole run
    std::set<std::string> reached;  // calls the save must make, which the shim must see
    bool fewEdits = false;          // the new content is the old with a few bytes changed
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
    {"in place, a few bytes changed",
     true,
     true,
     "",
     {"open", "write", "pread", "pwrite", "fsync", "ftruncate", "linkat", "close"},
     true},
};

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
                std::optional<Bytes> old;
                if (strategy.exists) old = patternBytes(kOldSize, 1);
                const Scene s = prepareAnew(
                    folder, old, strategy.fewEdits ? editedBytes(*old) : patternBytes(kNewSize, 2),
                    strategy.linked);
                if (old) {
                    ASSERT_TRUE(setAttribute(folder + "/file", "user.kept", "k"));
                    // Root gives the new file away: fchown is on the path.
                    if (root) {
                        ASSERT_EQ(::chown((folder + "/file").c_str(), kOtherUser, 0), 0);
                    }
                }
                const HelperRun run =
                    runHelper(helperCommand(folder + "/file", s.fresh.size(), 1,
                                            strategy.fewEdits ? "edited" : "once"),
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

TEST_F(FileSaveTest, AFailedRewriteWhoseRestoreFailsTooKeepsTheOldBytesForTheNextOpen) {
    struct Case {
        const char* what;
        const char* faults;
        bool backupStays;
    };
    const Case cases[] = {
        {"short write, then the next fails; the restore works", "pwrite:1:short,pwrite:2:5", false},
        {"short write, then every write fails", "pwrite:1:short,pwrite:2+:5", true},
        {"the cut fails, and again in the restore", "ftruncate:1+:5", true},
        // The backup's own, the folder's, then the file's.
        {"the file cannot be flushed, nor after the restore", "fsync:3+:5", true},
        {"the file cannot be flushed once; the restore works", "fsync:3:5", false},
    };
    const std::string folder = path("case");
    for (const bool fewEdits : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (fewEdits ? ", a few bytes edited" : ""));
            const Bytes old = patternBytes(kLargeOldSize, 1);
            const Scene s = prepareAnew(
                folder, old, fewEdits ? editedBytes(old) : patternBytes(kLargeNewSize, 2), true);
            const HelperRun run = runHelper(
                helperCommand(folder + "/file", s.fresh.size(), 1, fewEdits ? "edited" : "once"),
                c.faults, log_);
            ASSERT_TRUE(run.exited);
            EXPECT_TRUE(firedLast(run, c.faults));
            EXPECT_EQ(run.code, 1);
            EXPECT_EQ(entries(folder).size(), c.backupStays ? 3u : 2u);
            // The save names the backup it leaves, by its full name.
            if (c.backupStays) {
                ASSERT_FALSE(run.output.empty());
                EXPECT_EQ(run.output.front(), '/');
                EXPECT_TRUE(fs::exists(run.output));
            } else {
                EXPECT_EQ(run.output, "");
            }
            EXPECT_TRUE(newOrOld(s, false, c.backupStays));
        }
    }
    // In a folder that takes no new entry, the backup that stays is the one in the state folder.
    const Scene s =
        prepareAnew(folder, patternBytes(kLargeOldSize, 1), patternBytes(kLargeNewSize, 2));
    if (!makeImmutable(folder)) {
        GTEST_SKIP() << "cannot set the immutable attribute here: " << std::strerror(errno);
    }
    const HelperRun run = runHelper(helperCommand(folder + "/file", kLargeNewSize, 1, "once"),
                                    "pwrite:1:short,pwrite:2+:5", log_);
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(filesIn(stateFolder_), std::vector<std::string>{run.output});
    // Named as a backup of this file, so that opening the file again finds it, and not as a
    // whole copy.
    const std::vector<OldCopy> found = findOldCopies(folder + "/file", CopyKind::OldPieces);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].path, run.output);
    EXPECT_TRUE(newOrOld(s, false, true));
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
        const Scene s = prepareAnew(folder, patternBytes(3000, 1), patternBytes(2000, 2), c.linked);
        const HelperRun run =
            runHelper(helperCommand(folder + "/file", 2000, 1, "once"), c.faults, log_);
        ASSERT_TRUE(run.exited);
        EXPECT_TRUE(firedLast(run, c.faults));
        EXPECT_EQ(run.code == 0, c.saved);
        EXPECT_TRUE(newOrOld(s, c.saved));
    }
}

}  // namespace
}  // namespace veldran
