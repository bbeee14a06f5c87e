// SPDX-License-Identifier: GPL-3.0-or-later

// The backup of old pages a rewrite in place keeps: what it holds, and what the next open does
// with it against each way the file can stand.

#include <pthread.h>
#include <sys/file.h>

#include <csignal>

#include "platform/FailureReason.h"
#include "platform/SaveTestSupport.h"

namespace veldran {
namespace {

using namespace filetest;
using namespace savetest;

constexpr std::size_t kPage = static_cast<std::size_t>(kBackupPage);
// The backup's flush, the folder's, then the file's fails, and so does the restore's: the backup
// stays.
constexpr const char* kBackupStays = "fsync:3+:5";
constexpr timespec kPast = {1000000000, 123456789};

struct Span {
    std::int64_t offset;
    std::int64_t length;
    bool operator==(const Span&) const = default;
};

// `old` with the bytes at `edits` changed, then cut or grown to `size`.
[[nodiscard]] Bytes changed(Bytes old, const std::vector<std::size_t>& edits, std::size_t size) {
    for (const std::size_t at : edits) old[at] = static_cast<std::uint8_t>(old[at] ^ 0xA5);
    const std::size_t before = old.size();
    old.resize(size);
    const Bytes grown = patternBytes(size > before ? size - before : 0, 3);
    std::copy(grown.begin(), grown.end(), old.begin() + static_cast<std::ptrdiff_t>(before));
    return old;
}

class PieceBackupTest : public FileSaveTest {
protected:
    // The helper saves `s.fresh` over `s.folder/file`, with `faults`.
    [[nodiscard]] HelperRun save(const Scene& s, const std::string& faults) {
        const std::string content = logs_.file("content");
        writeBytes(content, s.fresh);
        ::setenv("VELDRAN_SAVE_CONTENT", content.c_str(), 1);
        return runHelper(helperCommand(s.folder + "/" + s.leaf, 0, 0, "given"), faults, log_);
    }
    // A file with a second link, `old` and dated kPast, and the backup a failed save over it of
    // `fresh` left; the file itself then holds the old bytes, as the undoing put them.
    [[nodiscard]] Scene keptBackup(const Bytes& old, const Bytes& fresh, std::string& backup) {
        Scene s = prepareAnew(path("case"), old, fresh, /*linked=*/true);
        const timespec times[2] = {kPast, kPast};
        EXPECT_EQ(::utimensat(AT_FDCWD, (s.folder + "/file").c_str(), times, 0), 0);
        const HelperRun run = save(s, kBackupStays);
        EXPECT_EQ(run.code, 1);
        backup = run.output;
        EXPECT_TRUE(fs::exists(backup)) << backup;
        return s;
    }
};

[[nodiscard]] std::vector<Span> spansOf(const PieceBackup& backup) {
    std::vector<Span> spans;
    for (const BackedPiece& p : backup.pieces) spans.push_back({p.offset, p.length});
    return spans;
}

[[nodiscard]] std::optional<PieceBackup> readBackup(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ReadBackup read = readPieceBackup(fd);
    ::close(fd);
    return std::move(read.backup);
}

TEST_F(PieceBackupTest, ARewriteInPlaceBacksUpOnlyThePagesItChanges) {
    const std::int64_t page = kBackupPage;
    const std::size_t size = 3 * kPage + 100;
    constexpr std::size_t kMiB = std::size_t{1} << 20;  // a chunk of the comparison
    struct Case {
        const char* what;
        std::size_t oldSize;
        std::vector<std::size_t> edits;
        std::size_t newSize;
        std::vector<Span> pieces;
    };
    const Case cases[] = {
        {"a byte in the middle page", size, {kPage + 5}, size, {{page, page}}},
        {"two bytes of one page", size, {10, kPage - 1}, size, {{0, page}}},
        {"both sides of a page's edge", size, {kPage - 1, kPage}, size, {{0, 2 * page}}},
        {"pages apart", size, {0, 2 * kPage}, size, {{0, page}, {2 * page, page}}},
        {"the last byte, in a short last page", size, {size - 1}, size, {{3 * page, 100}}},
        {"the end cut off", size, {}, 6000, {{6000, static_cast<std::int64_t>(size) - 6000}}},
        {"a byte and the end cut off in its page",
         size,
         {5000},
         6000,
         {{page, 6000 - page}, {6000, static_cast<std::int64_t>(size) - 6000}}},
        {"grown only: nothing old to keep", size, {}, size + 5000, {}},
        {"both sides of a chunk's edge",
         kMiB + 2 * kPage,
         {kMiB - 1, kMiB},
         kMiB + 2 * kPage,
         {{static_cast<std::int64_t>(kMiB) - page, page}, {static_cast<std::int64_t>(kMiB), page}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes old = patternBytes(c.oldSize, 1);
        const Scene s = prepareAnew(path("case"), old, changed(old, c.edits, c.newSize), true);
        ASSERT_EQ(::chmod((s.folder + "/file").c_str(), 0640), 0);
        const timespec times[2] = {kPast, kPast};
        ASSERT_EQ(::utimensat(AT_FDCWD, (s.folder + "/file").c_str(), times, 0), 0);
        struct stat before {};
        ASSERT_EQ(::stat((s.folder + "/file").c_str(), &before), 0);

        const HelperRun run = save(s, kBackupStays);
        ASSERT_TRUE(firedLast(run, kBackupStays));
        ASSERT_EQ(run.code, 1);
        const auto backup = readBackup(run.output);
        ASSERT_TRUE(backup.has_value()) << run.output;
        EXPECT_EQ(spansOf(*backup), c.pieces);
        const PieceBackupHeader& h = backup->header;
        EXPECT_EQ(h.device, before.st_dev);
        EXPECT_EQ(h.inode, before.st_ino);
        EXPECT_EQ(h.oldSize, static_cast<std::int64_t>(c.oldSize));
        EXPECT_EQ(h.newSize, static_cast<std::int64_t>(c.newSize));
        EXPECT_EQ(h.mode, 0640u);
        EXPECT_EQ(h.modifiedSeconds, kPast.tv_sec);
        EXPECT_EQ(h.modifiedNanoseconds, kPast.tv_nsec);
        // Each piece holds the old bytes of its place.
        const Bytes kept = readBytes(run.output);
        for (const BackedPiece& p : backup->pieces) {
            ASSERT_LE(static_cast<std::size_t>(p.at + p.length), kept.size());
            EXPECT_TRUE(std::equal(old.begin() + p.offset, old.begin() + p.offset + p.length,
                                   kept.begin() + p.at))
                << p.offset;
        }
        EXPECT_TRUE(newOrOld(s, false, true));
    }
    // Where no byte differs nothing is backed up nor written: the save succeeds with nothing to
    // undo and touches none of the file's bytes.
    const Bytes old = patternBytes(size, 1);
    const Scene s = prepareAnew(path("case"), old, old, true);
    const HelperRun run = save(s, "pwrite:1:5,write:1:5,linkat:1:5,ftruncate:1:5");
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(run.fired.empty()) << run.fired[0];
    EXPECT_TRUE(newOrOld(s, true));
}

// The next open against every way the file can stand, a failed save's backup beside it.
TEST_F(PieceBackupTest, TheNextOpenPutsTheOldBytesBackOnlyWhereTheSaveLeftThem) {
    const std::size_t size = 3 * kPage + 100;
    const Bytes old = patternBytes(size, 1);
    const Bytes sameLength = changed(old, {5, 2 * kPage + 7, 2 * kPage + 3000}, size);
    const Bytes shorter = changed(old, {5}, 5000);
    const Bytes longer = changed(old, {2 * kPage}, size + 9000);
    using Outcome = InterruptedSave::Outcome;
    struct Case {
        const char* what;
        const Bytes* fresh;
        // Makes the file (open for writing) and the backup stand as the case says.
        std::function<void(int file, const std::string& backup)> make;
        UnsureChoice choice;
        Outcome outcome;
        const Bytes* after;  // what the file then holds; null: as it was made
        bool asked = false;
        bool backupStays = false;
    };
    const auto put = [](int fd, const Bytes& bytes, std::size_t from, std::size_t to) {
        ASSERT_EQ(::pwrite(fd, bytes.data() + from, to - from, static_cast<off_t>(from)),
                  static_cast<ssize_t>(to - from));
    };
    const auto cut = [](int fd, std::size_t length) {
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(length)), 0);
    };
    const auto nothing = [](int, const std::string&) {};
    const Case cases[] = {
        {"untouched", &sameLength, nothing, UnsureChoice::PutBack, Outcome::Finished, &old},
        {"wholly new", &sameLength,
         [&](int fd, const std::string&) { put(fd, sameLength, 0, size); }, UnsureChoice::PutBack,
         Outcome::Finished, &sameLength},
        {"one page new, one old", &sameLength,
         [&](int fd, const std::string&) { put(fd, sameLength, 0, kPage); }, UnsureChoice::PutBack,
         Outcome::PutBack, &old},
        {"cut to the new length, its page still old", &shorter,
         [&](int fd, const std::string&) { cut(fd, shorter.size()); }, UnsureChoice::PutBack,
         Outcome::PutBack, &old},
        {"wholly new and shorter", &shorter,
         [&](int fd, const std::string&) {
             cut(fd, shorter.size());
             put(fd, shorter, 0, shorter.size());
         },
         UnsureChoice::PutBack, Outcome::Finished, &shorter},
        {"grown part way", &longer,
         [&](int fd, const std::string&) { put(fd, longer, 2 * kPage, size + 4000); },
         UnsureChoice::PutBack, Outcome::PutBack, &old},
        {"grown to the new length, its end not all there", &longer,
         [&](int fd, const std::string&) {
             put(fd, longer, 0, size + 4000);
             cut(fd, longer.size());
         },
         UnsureChoice::PutBack, Outcome::PutBack, &old},
        {"wholly new and longer", &longer,
         [&](int fd, const std::string&) { put(fd, longer, 0, longer.size()); },
         UnsureChoice::PutBack, Outcome::Finished, &longer},
        // A page neither old nor new: the user decides.
        {"a page torn, put back", &sameLength,
         [&](int fd, const std::string&) { put(fd, sameLength, 2 * kPage, 2 * kPage + 50); },
         UnsureChoice::PutBack, Outcome::PutBack, &old, true},
        {"a page torn, left", &sameLength,
         [&](int fd, const std::string&) { put(fd, sameLength, 0, 2 * kPage + 50); },
         UnsureChoice::LeaveFile, Outcome::LeftAsIs, nullptr, true},
        {"a page torn, for later", &sameLength,
         [&](int fd, const std::string&) { put(fd, sameLength, 0, 2 * kPage + 50); },
         UnsureChoice::Later, Outcome::Postponed, nullptr, true, true},
        // Not as the save leaves it: left alone, with the backup.
        {"a length the save never gives it", &sameLength,
         [&](int fd, const std::string&) { cut(fd, size - 1); }, UnsureChoice::PutBack,
         Outcome::Kept, nullptr, false, true},
        {"another file by its name", &sameLength,
         [&](int, const std::string&) {
             const std::string other = path("case/other");
             writeBytes(other, old);
             fs::rename(other, path("case/file"));
         },
         UnsureChoice::PutBack, Outcome::Kept, nullptr, false, true},
        // A backup never complete: its save never began to write, so it goes.
        {"the backup cut short", &sameLength,
         [&](int fd, const std::string& backup) {
             put(fd, sameLength, 0, kPage);
             fs::resize_file(backup, fs::file_size(backup) - 1);
         },
         UnsureChoice::PutBack, Outcome::Finished, nullptr},
        {"the backup's bytes changed", &sameLength,
         [&](int fd, const std::string& backup) {
             put(fd, sameLength, 0, kPage);
             const int b = ::open(backup.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_GE(b, 0);
             ASSERT_EQ(::pwrite(b, "x", 1, 200), 1);
             ::close(b);
         },
         UnsureChoice::PutBack, Outcome::Finished, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string backup;
        const Scene s = keptBackup(old, *c.fresh, backup);
        const std::string file = s.folder + "/file";
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        c.make(fd, backup);
        ::close(fd);
        const Bytes made = readBytes(file);
        const Bytes backupBytes = readBytes(backup);

        bool asked = false;
        const auto results = finishInterruptedSaves(file, [&](const std::string& which) {
            EXPECT_EQ(which, backup);
            asked = true;
            return c.choice;
        });
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].backup, backup);
        EXPECT_EQ(results[0].outcome, c.outcome);
        EXPECT_EQ(results[0].failure.empty(), c.outcome != Outcome::Kept) << results[0].failure;
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(readBytes(file), c.after != nullptr ? *c.after : made);
        EXPECT_EQ(fs::exists(backup), c.backupStays);
        if (c.backupStays) {
            EXPECT_EQ(readBytes(backup), backupBytes);
        }
        if (c.outcome == Outcome::PutBack) {
            // As it stood, to the nanosecond: the record of unsaved changes applies to it again.
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_mtim.tv_sec, kPast.tv_sec);
            EXPECT_EQ(info.st_mtim.tv_nsec, kPast.tv_nsec);
            EXPECT_EQ(readBytes(s.folder + "/second"), old);
        }
        if (c.outcome == Outcome::Kept) {
            EXPECT_EQ(results[0].failure, reason::kChangedSinceSave);
        }
        fs::remove(backup);
    }
}

TEST_F(PieceBackupTest, TheOpenLeavesABackupThatIsNotOneOfTheUsersOwnOrInUse) {
    const Bytes old = patternBytes(3 * kPage, 1);
    const Bytes fresh = changed(old, {5}, old.size());
    std::string backup;
    const Scene s = keptBackup(old, fresh, backup);
    const std::string file = s.folder + "/file";
    writeBytes(file, fresh);
    const auto never = [](const std::string&) {
        ADD_FAILURE() << "asked";
        return UnsureChoice::Later;
    };

    // A save running now holds its backup.
    const int held = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto results = finishInterruptedSaves(file, never);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, InterruptedSave::Outcome::InUse);
    ::close(held);
    EXPECT_EQ(readBytes(file), fresh);

    // Of another mode, or another user's: no save of this user's made it.
    ASSERT_EQ(::chmod(backup.c_str(), 0644), 0);
    EXPECT_TRUE(finishInterruptedSaves(file, never).empty());
    ASSERT_EQ(::chmod(backup.c_str(), 0600), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(backup.c_str(), kNobody, kNobody), 0);
        EXPECT_TRUE(finishInterruptedSaves(file, never).empty());
        ASSERT_EQ(::chown(backup.c_str(), 0, 0), 0);
    }
    EXPECT_EQ(readBytes(file), fresh);
    EXPECT_TRUE(fs::exists(backup));

    // Its own again: the file, wholly new, keeps the new bytes.
    results = finishInterruptedSaves(file, never);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, InterruptedSave::Outcome::Finished);
    EXPECT_TRUE(newOrOld(s, true));
}

// The question may wait for the user for long: an ending signal is not held back meanwhile. What
// the answer does follows the file as it is once answered: written meanwhile (here wholly new by
// another save), it is not put back over.
TEST_F(PieceBackupTest, TheQuestionLeavesTheEndingSignalsFreeAndItsAnswerFollowsTheFileAsItIsThen) {
    const Bytes old = patternBytes(3 * kPage, 1);
    const Bytes fresh = changed(old, {5, 2 * kPage}, old.size());
    Bytes torn = old;
    torn[5] = static_cast<std::uint8_t>(old[5] ^ 0x11);  // the first page neither old nor new
    for (const bool writtenMeanwhile : {false, true}) {
        SCOPED_TRACE(writtenMeanwhile ? "written meanwhile" : "as it was");
        std::string backup;
        const Scene s = keptBackup(old, fresh, backup);
        const std::string file = s.folder + "/file";
        writeBytes(file, torn);
        bool asked = false;
        const auto results = finishInterruptedSaves(file, [&](const std::string&) {
            asked = true;
            sigset_t blocked;
            EXPECT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
            EXPECT_EQ(::sigismember(&blocked, SIGTERM), 0) << "SIGTERM held back";
            if (writtenMeanwhile) writeBytes(file, fresh);
            return UnsureChoice::PutBack;
        });
        EXPECT_TRUE(asked);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, writtenMeanwhile ? InterruptedSave::Outcome::Finished
                                                       : InterruptedSave::Outcome::PutBack);
        EXPECT_EQ(readBytes(file), writtenMeanwhile ? fresh : old);
        EXPECT_FALSE(fs::exists(backup));
    }
}

// Two saves cut short one after the other: the open undoes the later first, then the earlier,
// and the file holds what it held before both.
TEST_F(PieceBackupTest, TheNewestBackupIsUndoneFirst) {
    const Bytes old = patternBytes(3 * kPage, 1);
    const Bytes first = changed(old, {5, 2 * kPage}, old.size());
    const Bytes second = changed(first, {kPage + 1, 2 * kPage + 9}, old.size());
    std::string earlier;
    const Scene s = keptBackup(old, first, earlier);
    const std::string file = s.folder + "/file";
    // The first save's pages as its writes left them, then a second save over them.
    {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, first.data(), kPage, 0), static_cast<ssize_t>(kPage));
        ::close(fd);
    }
    Scene over = s;
    over.fresh = second;
    const HelperRun run = save(over, kBackupStays);
    ASSERT_EQ(run.code, 1);
    const std::string later = run.output;
    ASSERT_NE(later, earlier);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, second.data() + kPage, kPage, kPage), static_cast<ssize_t>(kPage));
    ::close(fd);

    const auto results =
        finishInterruptedSaves(file, [](const std::string&) { return UnsureChoice::Later; });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].backup, later);
    EXPECT_EQ(results[1].backup, earlier);
    EXPECT_EQ(results[0].outcome, InterruptedSave::Outcome::PutBack);
    EXPECT_EQ(results[1].outcome, InterruptedSave::Outcome::PutBack);
    EXPECT_TRUE(wholeAfterOpen(s, {&old}));
}

// A save that succeeds leaves nothing for a backup of its file's old bytes to put back: the
// backup goes. One of another file by the same name stays for its open to tell of.
TEST_F(PieceBackupTest, ASuccessfulSaveRemovesTheBackupsItsFileKept) {
    const Bytes old = patternBytes(3 * kPage, 1);
    const Bytes fresh = changed(old, {5}, old.size());
    for (const bool linked : {true, false}) {
        SCOPED_TRACE(linked ? "in place" : "replaced");
        std::string backup;
        Scene s = keptBackup(old, fresh, backup);
        if (!linked) fs::remove(s.folder + "/second");
        s.namesBefore = entries(s.folder);
        std::erase(s.namesBefore, fs::path(backup).filename().string());
        ASSERT_TRUE(replaceFileContents(s.folder + "/file", fresh));
        EXPECT_TRUE(newOrOld(s, true));
    }
    // The second link keeps the old file, so that the new one cannot take its inode's number.
    std::string backup;
    const Scene s = keptBackup(old, fresh, backup);
    const std::string other = s.folder + "/other";
    writeBytes(other, old);
    fs::rename(other, s.folder + "/file");
    ASSERT_TRUE(replaceFileContents(s.folder + "/file", fresh));
    EXPECT_TRUE(fs::exists(backup));
    const auto results = finishInterruptedSaves(
        s.folder + "/file", [](const std::string&) { return UnsureChoice::Later; });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, InterruptedSave::Outcome::Kept);
    EXPECT_EQ(readBytes(s.folder + "/file"), fresh);
}

}  // namespace
}  // namespace veldran
