// SPDX-License-Identifier: GPL-3.0-or-later

// The program killed (SIGKILL) at a random moment of random edits, then started again with the
// file: Yes gives back the buffer as it was at the kill, or at most a second before, byte for
// byte; with the file changed on disk between, the changes are never applied over it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "fake/Harness.h"
#include "fake/TempDir.h"
#include "fake/TestState.h"
#include "files/kill/RandomEdits.h"
#include "platform/RecordFiles.h"

namespace veldran {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

[[nodiscard]] long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// What the killed program said: after how many edits, when (ms of the steady clock).
struct Said {
    long long done = 0;
    long long ms = 0;
};

struct Killed {
    std::vector<Said> log;
    long long killedAt = 0;
};

// Runs the edit helper on `file` and kills it `after` its first edit could begin.
[[nodiscard]] Killed runAndKill(const std::string& file, const std::string& records,
                                std::uint32_t seed, bool large, std::chrono::milliseconds after) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const std::string seedText = std::to_string(seed);
        ::execl(VELDRAN_EDIT_HELPER, VELDRAN_EDIT_HELPER, file.c_str(), records.c_str(),
                seedText.c_str(), large ? "1" : "0", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    char chunk[4096];
    // Up to its first line the program loads the file.
    while (text.find('\n') == std::string::npos) {
        pollfd ready{out[0], POLLIN, 0};
        if (::poll(&ready, 1, 120'000) != 1) break;
        const ssize_t got = ::read(out[0], chunk, sizeof chunk);
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    std::this_thread::sleep_for(after);
    Killed killed;
    ::kill(child, SIGKILL);
    killed.killedAt = nowMs();
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    for (ssize_t got; (got = ::read(out[0], chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(out[0]);
    std::istringstream lines(text);
    for (Said s; lines >> s.done >> s.ms;) killed.log.push_back(s);
    return killed;
}

// The program started again with `file`, its questions answered by `answers`.
struct Restarted {
    Restarted(const fake::TempDir& dir, const std::string& file, const std::string& records,
              std::vector<Answer> answers)
        : h(
              dir.path(), file,
              [&](fake::FakePlatform& p) {
                  p.messageBox().answers.assign(answers.begin(), answers.end());
              },
              records) {
        h.platform.window().resizeToGrid(16, 20);
        h.form.Form_Load();
        while (h.platform.loadTimer().isEnabled()) h.form.loadTimerTick();
    }
    fake::Harness h;
};

[[nodiscard]] Bytes randomFile(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(size);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
}

struct Trial {
    std::uint32_t seed;
    std::size_t fileSize;
    bool large;  // pastes of 100 MiB among the edits
};

void PrintTo(const Trial& t, std::ostream* out) {
    *out << "seed " << t.seed << ", " << (t.fileSize >> 20) << " MiB"
         << (t.large ? ", 100 MiB pastes" : "");
}

class KillRecovery : public ::testing::TestWithParam<Trial> {};

TEST_P(KillRecovery, YesGivesBackTheBufferOfTheLastSecondBeforeTheKill) {
    const Trial trial = GetParam();
    const fake::TempDir dir;
    const std::string file = dir.write("data.bin", randomFile(trial.fileSize, trial.seed));
    const std::string records = dir.file("state");
    std::mt19937 rng(std::uint64_t{trial.seed} * 7919U);
    const auto after = std::chrono::milliseconds(500 + rng() % 2500);
    const Killed killed = runAndKill(file, records, trial.seed, trial.large, after);
    ASSERT_FALSE(killed.log.empty()) << "the program never got to its edits";
    const long long lastSaid = killed.log.back().done;
    // Every edit done a second before the kill is in the record.
    long long mustHave = 0;
    for (const Said& s : killed.log) {
        if (s.ms < killed.killedAt - 1000) mustHave = s.done;
    }

    Restarted restarted(dir, file, records, {Answer::Yes});
    const Bytes restored = fake::bufferBytes(restarted.h.state());
    const auto& asked = restarted.h.platform.messageBox().asked;
    EXPECT_LE(asked.size(), 1u);

    // The same edits again, without a record, until the buffer is the one restored.
    fake::Harness again(dir.path(), file, {}, "");
    again.platform.window().resizeToGrid(16, 20);
    again.form.Form_Load();
    while (again.platform.loadTimer().isEnabled()) again.form.loadTimerTick();
    killtest::RandomEdits edits(trial.seed, trial.large);
    long long matched = -1;
    // The edit under way at the kill may have reached the record too.
    for (long long done = 0; done <= lastSaid + 1; ++done) {
        if (done >= mustHave && fake::bufferBytes(again.state()) == restored) {
            matched = done;
            break;
        }
        (void)edits.next(again.form, again.platform);
    }
    EXPECT_GE(matched, 0) << "restored buffer is no state from edit " << mustHave << " to "
                          << lastSaid + 1 << " (killed after " << after.count() << " ms, "
                          << (asked.empty() ? "nothing offered" : "offered") << ")";
    if (matched > 0) {
        EXPECT_EQ(asked.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, KillRecovery,
                         ::testing::Values(Trial{1, 4 << 20, false}, Trial{2, 4 << 20, false},
                                           Trial{3, 4 << 20, false}, Trial{4, 4 << 20, false},
                                           Trial{5, 4 << 20, false}, Trial{6, 4 << 20, false},
                                           Trial{7, 128 << 20, true}, Trial{8, 128 << 20, true}));

// Killed, then the file changed on disk: the offer says so and restores nothing; the record
// stays for the user to save elsewhere.
TEST(KillRecoveryChanged, AFileChangedOnDiskAfterTheKillIsNeverWrittenOver) {
    const fake::TempDir dir;
    const Bytes original = randomFile(1 << 20, 99);
    const std::string file = dir.write("data.bin", original);
    const std::string records = dir.file("state");
    const Killed killed = runAndKill(file, records, 99, false, std::chrono::milliseconds(2500));
    ASSERT_FALSE(killed.log.empty());
    ASSERT_FALSE(listRecords(records, "").empty()) << "no record after 1.5 s of edits";
    // Another program's change of one byte, keeping the size and the time.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    Bytes theirs = original;
    theirs[12345] ^= 0xFF;
    dir.write("data.bin", theirs);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

    Restarted restarted(dir, file, records, {Answer::No});
    const auto& asked = restarted.h.platform.messageBox().asked;
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].text.find("ほかのプログラムによって変更"), std::string::npos);
    EXPECT_EQ(fake::bufferBytes(restarted.h.state()), theirs);
    EXPECT_TRUE(restarted.h.state().UndoStack.isEmpty());
    EXPECT_FALSE(listRecords(records, "").empty());
}

}  // namespace
}  // namespace veldran
