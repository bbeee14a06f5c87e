// SPDX-License-Identifier: GPL-3.0-or-later

// Signals during and outside a save, and a save killed at any moment.

#include "platform/SaveTestSupport.h"

namespace veldran {
namespace {

using namespace filetest;
using namespace savetest;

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
            const Scene s =
                prepareAnew(folder, patternBytes(kOldSize, 1), patternBytes(kNewSize, 2), c.linked);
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
        const Scene s =
            prepareAnew(folder, patternBytes(kOldSize, 1), patternBytes(kNewSize, 2), c.linked);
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
        const char* mode;
        const char* faults;
        bool backupStays;
        bool tornPage;  // a write cut short in a page: the open cannot tell it from another's
    };
    const Case cases[] = {
        {"writing the new file", false, "once", "write:1:sig9", false, false},
        {"flushing the new file", false, "once", "fsync:1:sig9", false, false},
        {"backing up the old bytes", true, "once", "write:1:sig9", false, false},
        {"backing up the old bytes, named", true, "once", "open:tmpfile:95,write:1:sig9", true,
         false},
        {"rewriting the file, half done", true, "once", "pwrite:1:short,pwrite:2:sig9", true, true},
        {"rewriting a few pages, the second", true, "edited", "pwrite:2:sig9", true, false},
        {"cutting the file", true, "once", "ftruncate:1:sig9", true, false},
        {"flushing the rewritten file", true, "edited", "fsync:3:sig9", true, false},
    };
    const std::string folder = path("case");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes old = patternBytes(kLargeOldSize, 1);
        const bool edited = std::string(c.mode) == "edited";
        const Scene s = prepareAnew(
            folder, old, edited ? editedBytes(old) : patternBytes(kNewSize, 2), c.linked);
        const HelperRun run =
            runHelper(helperCommand(folder + "/file", s.fresh.size(), 1, c.mode), c.faults, log_);
        EXPECT_TRUE(firedLast(run, c.faults));
        EXPECT_EQ(run.signal, SIGKILL);
        EXPECT_EQ(entries(folder).size(), s.namesBefore.size() + (c.backupStays ? 1 : 0));
        // A backup named before it was complete is removed by the next open, the file untouched;
        // a complete one puts the file back, unless the file is wholly new already.
        if (!c.backupStays) {
            EXPECT_TRUE(newOrOld(s, false));
            continue;
        }
        bool asked = false;
        EXPECT_TRUE(wholeAfterOpen(s, {&old, &s.fresh}, &asked));
        EXPECT_EQ(asked, c.tornPage);
    }
}

TEST_F(FileSaveTest, KillingASaveAtAnyMomentLeavesOneWholeFile) {
    constexpr std::size_t kSize = 2 << 20;
    struct Case {
        const char* what;
        int signal;
        bool linked;
        bool mayLeaveOne;  // one hidden file may be left: a new content or a backup
        const char* mode;
    };
    const Case cases[] = {
        {"SIGTERM, replaced", SIGTERM, false, false, "loop"},
        {"SIGTERM, in place", SIGTERM, true, false, "loop"},
        {"SIGTERM, in place, a few bytes", SIGTERM, true, false, "editloop"},
        // Between naming the new file and renaming it over the old lie a few microseconds.
        {"SIGKILL, replaced", SIGKILL, false, true, "loop"},
        // Mid-rewrite, the old bytes of what it writes are in the hidden backup.
        {"SIGKILL, in place", SIGKILL, true, true, "loop"},
        {"SIGKILL, in place, a few bytes", SIGKILL, true, true, "editloop"},
    };
    const std::string folder = path("case");
    for (const auto& c : cases) {
        const bool edits = std::string(c.mode) == "editloop";
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string(c.what) + ", round " + std::to_string(round));
            const Bytes old = patternBytes(kSize, 1);
            const Scene s = prepareAnew(
                folder, old, edits ? editedBytes(old) : patternBytes(kSize, 2), c.linked);
            int ready = -1;
            const pid_t child =
                startSavingLoop(helperCommand(folder + "/file", kSize, 1, c.mode), ready);
            ASSERT_GT(child, 0);
            const int status = killWhileSaving(child, ready, c.signal, round * 5000);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.signal);
            std::vector<std::string> added;
            for (const auto& name : entries(folder)) {
                if (!std::binary_search(s.namesBefore.begin(), s.namesBefore.end(), name)) {
                    added.push_back(name);
                }
            }
            ASSERT_LE(added.size(), c.mayLeaveOne ? 1u : 0u);
            if (!added.empty()) {
                EXPECT_EQ(added[0].front(), '.');
            }
            // The loop alternates the two contents, so either may be the one saved last.
            if (!c.linked && !added.empty()) {
                // A whole new content, named, not yet renamed over the file.
                EXPECT_NE(added[0].find(".veldran-new-"), std::string::npos);
                const Bytes left = readBytes(folder + "/" + added[0]);
                EXPECT_TRUE(left == *s.old || left == s.fresh);
                fs::remove(folder + "/" + added[0]);
            }
            EXPECT_TRUE(wholeAfterOpen(s, {&*s.old, &s.fresh}));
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
