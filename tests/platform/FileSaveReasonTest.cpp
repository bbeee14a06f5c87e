// SPDX-License-Identifier: GPL-3.0-or-later

// Why a save failed, from the error it met, in the words its message gives beneath its text.

#include "platform/FailureReason.h"
#include "platform/SaveTestSupport.h"

namespace veldran {
namespace {

using namespace filetest;
using namespace savetest;

// What the open or, once it opened, the write of a save of `bytes` to `name` gave as its reason;
// empty for a save that succeeded.
std::string saveFailure(const std::string& name, const Bytes& bytes) {
    std::string failure;
    std::optional<FileSave> save = FileSave::open(name, failure);
    if (!save) return failure.empty() ? "(no reason)" : failure;
    if (save->write(bytes)) return {};
    return save->failure().empty() ? "(no reason)" : save->failure();
}

TEST(FailureReasonTest, SystemErrorsReadAsTheirReasons) {
    const std::pair<int, const char*> cases[] = {
        {ENOENT, "ファイルが見つかりません"},
        {EACCES, "アクセスが拒否されました"},
        {EPERM, "アクセスが拒否されました"},
        {ENOSPC, "ディスクの空き容量が足りません"},
        {EFBIG, "ファイルが大きすぎます"},
        {EROFS, "読み取り専用のファイルシステムです"},
        {EIO, "入出力エラーが発生しました"},
        // No words of the program's own: the error's name, never an empty reason.
        {EXDEV, "エラーが発生しました（EXDEV）"},
        {0, "詳しい原因は分かりません"},
        {100000, "エラーが発生しました（errno 100000）"},
    };
    for (const auto& [error, text] : cases) EXPECT_EQ(reason::forError(error), text) << error;
}

TEST_F(FileSaveTest, AFailedSaveSaysWhyFromTheErrorItMet) {
    const std::string point = path("small");
    if (!mountSmallFileSystem(point)) {
        GTEST_SKIP() << "cannot mount a 1 MiB tmpfs here: " << std::strerror(errno);
    }
    // Too large for the file system, replaced and in place; in place the old bytes are put
    // back after the failed write, and the reason is still the write's.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replaced");
        for (const auto& name : entries(point)) fs::remove(point + "/" + name);
        const Scene s = prepare(point, patternBytes(4096, 1), patternBytes(2 << 20, 2), linked);
        EXPECT_EQ(saveFailure(point + "/file", s.fresh), "ディスクの空き容量が足りません");
        EXPECT_TRUE(newOrOld(s, false));
    }

    const std::string shown = caseFolder("shown");
    writeBytes(shown + "/file", patternBytes(100, 1));
    if (mountReadOnlyView(shown, path("read-only"))) {
        EXPECT_EQ(saveFailure(path("read-only") + "/file", patternBytes(10, 2)),
                  "読み取り専用のファイルシステムです");
    }
    if (makeImmutable(shown + "/file")) {
        EXPECT_EQ(saveFailure(shown + "/file", patternBytes(10, 2)), "アクセスが拒否されました");
    }
}

TEST_F(FileSaveTest, AFailedSaveOfAnOrdinaryUserSaysWhy) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to switch to an unprivileged user";
    ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
    const std::string folder = caseFolder("user", 0777);
    // Another's file the user may only read.
    writeBytes(folder + "/theirs", patternBytes(100, 1));
    // The user's own file, which they may write but not read, with a second name: it must be
    // rewritten in place, after a copy of what it holds, which cannot be read.
    writeBytes(folder + "/unreadable", patternBytes(100, 1));
    ASSERT_EQ(::chown((folder + "/unreadable").c_str(), kNobody, kNobody), 0);
    ASSERT_EQ(::chmod((folder + "/unreadable").c_str(), 0200), 0);
    fs::create_hard_link(folder + "/unreadable", folder + "/second");
    const std::pair<std::string, const char*> cases[] = {
        {folder + "/theirs", "アクセスが拒否されました"},
        {folder + "/unreadable",
         "ファイルを読み取れないため、書き換える前に元の内容のコピーを作れません"},
    };
    for (const auto& c : cases) {
        const std::string& name = c.first;
        SCOPED_TRACE(name);
        const std::optional<bool> told =
            asNobody([&] { return saveFailure(name, patternBytes(10, 2)) == c.second; });
        ASSERT_TRUE(told.has_value()) << "could not become nobody";
        EXPECT_TRUE(*told);
        EXPECT_EQ(readBytes(name), patternBytes(100, 1));
    }
}

TEST_F(FileSaveTest, AFileSizeLimitSaysTheFileIsTooLarge) {
    const std::string folder = caseFolder("limit");
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "in place" : "replaced");
        const Scene s = prepareAnew(folder, patternBytes(1000, 1), patternBytes(8192, 2), linked);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{4096, 4096};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
            ::_exit(saveFailure(folder + "/file", s.fresh) == "ファイルが大きすぎます" ? 0 : 1);
        }
        const int status = waitFor(child);
        ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(newOrOld(s, false));
    }
}

}  // namespace
}  // namespace veldran
