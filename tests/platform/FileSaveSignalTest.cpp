// SPDX-License-Identifier: GPL-3.0-or-later

// Signals during and outside a save, and a save killed at any moment.

#include "platform/SaveTestSupport.h"

#include <sys/syscall.h>

#include <cstring>
#include <fstream>

namespace veldran {
namespace {

using namespace filetest;
using namespace savetest;

// The moments of a save at which a signal comes, both ways of saving: a new file renamed over
// the old one, and the file rewritten in place (with a second link) after a copy of its old
// bytes. "%s" is where the rule that sends the signal goes.
struct Moment {
    const char* what;
    bool linked;
    const char* faults;
};
constexpr Moment kMoments[] = {
    {"opening the new file", false, "open:1:%s"},
    {"writing an unnamed new file", false, "write:1:%s"},
    {"writing a named new file", false, "open:tmpfile:95,write:1:%s"},
    {"naming the new file", false, "linkat:1:%s"},
    {"renaming a named new file", false, "open:tmpfile:95,rename:1:%s"},
    {"copying the old content, unnamed", true, "write:1:%s"},
    {"copying the old content, named", true, "open:tmpfile:95,write:1:%s"},
    {"flushing the folder over the named copy", true, "fsync:2:%s"},
    {"rewriting the file", true, "pwrite:1:%s"},
    {"cutting the file", true, "ftruncate:1:%s"},
    {"flushing the rewritten file", true, "fsync:3:%s"},
};

// How a signal is sent: to the process, as kill(1) sends it, or to one thread (tgkill), the
// saving one or another.
struct Way {
    const char* what;
    const char* rule;
};
constexpr Way kWays[] = {
    {"to the process", "sig"}, {"to the saving thread", "tsig"}, {"to another thread", "osig"}};

// Where no thread may start, the helper has only its saving thread.
constexpr const char* kNoThreads = "pthread_create:1+:11";

std::string withRule(const char* faults, const std::string& rule) {
    std::string out = faults;
    out.replace(out.find("%s"), 2, rule);
    return out;
}

struct EndingSignal : FileSaveTest, ::testing::WithParamInterface<int> {};

// An ending signal at any moment of either save, however it is sent, with or without threads:
// the save goes on to its end, the file is exactly new with nothing beside it or in the state
// folder, and then the signal ends the program as it would have.
TEST_P(EndingSignal, DuringASaveWaitsUntilTheFileIsWhole) {
    const int signal = GetParam();
    const std::string folder = path("case");
    for (std::size_t m = 0; m < std::size(kMoments); ++m) {
        for (std::size_t w = 0; w < std::size(kWays); ++w) {
            const Moment& moment = kMoments[m];
            const bool refused = (m + w) % 2 == 1;
            const std::string rule = kWays[w].rule + std::to_string(signal);
            const std::string faults =
                (refused ? std::string(kNoThreads) + "," : "") + withRule(moment.faults, rule);
            SCOPED_TRACE(std::string(moment.what) + ", " + kWays[w].what +
                         (refused ? ", no thread may start" : ""));
            const Scene s = prepareAnew(folder, patternBytes(kOldSize, 1),
                                        patternBytes(kNewSize, 2), moment.linked);
            const HelperRun run =
                runHelper(helperCommand(folder + "/file", kNewSize, 1, "once"), faults, log_);
            EXPECT_TRUE(firedLast(run, faults));
            EXPECT_EQ(refused, fired(run, kNoThreads));
            EXPECT_FALSE(run.exited) << "exit code " << run.code;
            EXPECT_EQ(run.signal, signal);
            EXPECT_TRUE(newOrOld(s, true));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySignal, EndingSignal, ::testing::ValuesIn(endingSignals()),
                         [](const ::testing::TestParamInfo<int>& p) {
                             if (p.param >= SIGRTMIN)
                                 return "RTMIN_" + std::to_string(p.param - SIGRTMIN);
                             return signalName(p.param).substr(3);
                         });

// Several signals during one save: the program ends with the first, once the file is whole.
TEST_F(FileSaveTest, SeveralSignalsDuringOneSaveEndItWithTheFirst) {
    const int rt = SIGRTMIN + 3;
    struct Case {
        const char* what;
        bool linked;
        std::string faults;
        int first;
    };
    const Case cases[] = {
        {"TERM then INT, renamed", false, "write:1:sig15,linkat:1:sig2", SIGTERM},
        {"INT then TERM, in place", true, "write:1:sig2,pwrite:1:sig15", SIGINT},
        {"TERM to a thread, then HUP to the process", true, "write:1:tsig15,ftruncate:1:sig1",
         SIGTERM},
        {"a real-time signal, then TERM twice", false,
         "open:tmpfile:95,write:1:osig" + std::to_string(rt) + ",rename:1:sig15,fsync:2:sig15", rt},
        {"PIPE then USR1, no thread may start", true,
         std::string(kNoThreads) + ",write:1:sig13,pwrite:1:osig10", SIGPIPE},
    };
    const std::string folder = path("case");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Scene s =
            prepareAnew(folder, patternBytes(kOldSize, 1), patternBytes(kNewSize, 2), c.linked);
        const HelperRun run =
            runHelper(helperCommand(folder + "/file", kNewSize, 1, "once"), c.faults, log_);
        EXPECT_TRUE(firedLast(run, c.faults));
        EXPECT_FALSE(run.exited) << "exit code " << run.code;
        EXPECT_EQ(run.signal, c.first);
        EXPECT_TRUE(newOrOld(s, true));
    }
}

// The helper's idle thread, by its name; 0 where it did not start.
pid_t idleThreadOf(pid_t process) {
    const std::string tasks = "/proc/" + std::to_string(process) + "/task/";
    for (const auto& name : entries(tasks)) {
        std::ifstream comm(tasks + name + "/comm");
        std::string line;
        if (std::getline(comm, line) && line == "helper-idle")
            return static_cast<pid_t>(std::stol(name));
    }
    return 0;
}

// A helper process, ended and waited for whatever becomes of the test.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        (void)waitFor(pid);
    }
    // Its status once it has ended, waiting up to 30 s; nothing if it is still running.
    std::optional<int> ended() {
        int status = 0;
        for (int tries = 0; tries < 3000; ++tries) {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return status;
            }
            ::usleep(10000);
        }
        return std::nullopt;
    }
};

// Outside a save an ending signal ends the program at once, as its default action does,
// whichever thread it is sent to; also where no thread but the main one could start.
TEST_F(FileSaveTest, AnEndingSignalOutsideASaveEndsTheProgramAsBefore) {
    for (const int signal : endingSignals()) {
        for (const char* way : {"process", "main thread", "other thread", "alone"}) {
            SCOPED_TRACE(signalName(signal) + " to the " + way);
            const bool alone = std::strcmp(way, "alone") == 0;
            int ready = -1;
            Child child{startSavingLoop(helperCommand(path("unused"), 0, 1, "idle"), ready,
                                        alone ? kNoThreads : "")};
            ASSERT_GT(child.pid, 0);
            char byte = 0;
            pollfd wait{ready, POLLIN, 0};
            ASSERT_EQ(::poll(&wait, 1, 60000), 1);
            ASSERT_EQ(::read(ready, &byte, 1), 1);
            ::close(ready);
            const pid_t idle = idleThreadOf(child.pid);
            ASSERT_EQ(idle == 0, alone);
            if (std::strcmp(way, "process") == 0) {
                ::kill(child.pid, signal);
            } else {
                const pid_t thread = std::strcmp(way, "other thread") == 0 ? idle : child.pid;
                ::syscall(SYS_tgkill, child.pid, thread, signal);
            }
            const std::optional<int> status = child.ended();
            ASSERT_TRUE(status) << "still running 30 s after the signal";
            ASSERT_TRUE(WIFSIGNALED(*status));
            EXPECT_EQ(WTERMSIG(*status), signal);
        }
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
