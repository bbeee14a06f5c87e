// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/Recovery.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/DataChange.h"
#include "fake/Harness.h"
#include "fake/TestState.h"
#include "files/FileLoading.h"
#include "files/FileSaving.h"
#include "input/DirectInput.h"
#include "input/MouseEntry.h"
#include "platform/FileDigest.h"
#include "platform/FileIdentity.h"
#include "platform/RecordFiles.h"
#include "settings/MenuItems.h"

namespace veldran {
namespace {

namespace fs = std::filesystem;
using fake::bufferBytes;
using fake::journalEntries;
using fake::readFileBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* kOfferStart = "保存されていない変更があります（";

// One run of the program, with its state folder in the test's directory, on a window of 16 x 20
// cells. Ending it is closing the window: what is pending is written, nothing is asked.
struct Session {
    Session(const fake::TempDir& dir, const std::string& commandLine,
            const std::function<void(fake::FakePlatform&)>& prepare)
        : h(dir.path(), commandLine, prepare, dir.file("state")) {
        h.platform.window().resizeToGrid(16, 20);
        h.platform.window().maximized = true;
        h.form.Form_Load();
        while (h.platform.loadTimer().isEnabled()) h.form.loadTimerTick();
        h.deliverNotices();
    }
    ~Session() { h.form.closing(); }

    [[nodiscard]] EditorState& s() { return h.state(); }
    [[nodiscard]] fake::FakePlatform& p() { return h.platform; }
    // A File command, and the load it may start, whole.
    void file(int item) {
        h.form.menuClick(MenuId::File, item);
        while (h.platform.loadTimer().isEnabled()) h.form.loadTimerTick();
    }
    void edit(int item) { h.form.menuClick(MenuId::Edit, item); }
    void cursorAt(std::int32_t index) {
        s().Markers[0] = {index % s().Cols, index / s().Cols, 0xFFFFFF, true};
    }
    void loadWhole(const std::string& name) {
        fLoad(s(), p(), name);
        while (p().loadTimer().isEnabled()) h.form.loadTimerTick();
    }
    // Waits until the record holds every change so far.
    void written() { s().Record->flush(); }

    fake::Harness h;
};

struct RecoveryTest : ::testing::Test {
    // A run with the file `name` on its command line ("" for none); `answers` answer its
    // questions in order.
    std::unique_ptr<Session> start(const std::string& file, std::vector<Answer> answers = {},
                                   std::vector<std::optional<std::string>> saveAnswers = {}) {
        return std::make_unique<Session>(dir, file, [&](fake::FakePlatform& p) {
            p.messageBox().answers.assign(answers.begin(), answers.end());
            p.dialogs().saveAnswers.assign(saveAnswers.begin(), saveAnswers.end());
        });
    }
    [[nodiscard]] std::vector<std::string> records() { return listRecords(dir.file("state"), ""); }

    fake::TempDir dir;
    Bytes original = [] {
        Bytes b(3000);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 1);
        return b;
    }();
    std::string name = dir.write("data.bin", original);
};

struct EditKind {
    const char* name;
    std::function<void(Session&)> edit;
};

// Every kind of writer of the buffer, kept over a close and given back on Yes: the bytes, the
// size, the value total, and the journal of the changes.
TEST_F(RecoveryTest, EveryKindOfEditIsKeptOverACloseAndRestoredOnYes) {
    const std::vector<EditKind> kinds{
        {"entry",
         [](Session& r) {
             r.p().dialogs().inputAnswers.push_back("日本");
             openEntryDialog(r.s(), r.p(), 40);
         }},
        {"direct input",
         [](Session& r) {
             r.cursorAt(100);
             for (const int key : {0x41, 0x42, 0x43})
                 kbdInput(r.s(), r.p(), static_cast<std::int16_t>(key));
         }},
        {"paste",
         [](Session& r) {
             r.s().DataStock.assign(1500, 0x5A);
             r.cursorAt(1000);
             r.edit(edit_item::kPasteStock);
         }},
        {"hex paste",
         [](Session& r) {
             r.p().clipboard().setText("DE AD BE EF");
             r.cursorAt(2990);
             r.edit(edit_item::kPasteClipboardHex);
         }},
        {"undo and redo",
         [](Session& r) {
             DataChange(r.s(), 5, 0x11);
             DataChange(r.s(), 6, 0x22);
             DataChange(r.s(), 7, 0x33);
             r.edit(edit_item::kUndo);
             r.edit(edit_item::kUndo);
             r.edit(edit_item::kRedo);
         }},
        {"add capacity",
         [](Session& r) {
             r.p().dialogs().inputAnswers.push_back("-500");
             r.file(file_item::kAddCapacity);
             r.p().dialogs().inputAnswers.push_back("700");
             r.file(file_item::kAddCapacity);
             DataChange(r.s(), 3100, 0x77);
         }},
    };
    for (const EditKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Bytes edited;
        std::int64_t total = 0;
        {
            auto first = start(name);
            kind.edit(*first);
            first->written();
            edited = bufferBytes(first->s());
            total = first->s().ValueDelta;
            ASSERT_NE(edited, original);
            EXPECT_TRUE(first->p().messageBox().asked.empty());
        }
        auto next = start(name, {Answer::Yes});
        ASSERT_EQ(next->p().messageBox().asked.size(), 1u);
        EXPECT_TRUE(next->p().messageBox().asked[0].text.starts_with(kOfferStart));
        EXPECT_TRUE(next->p().messageBox().asked[0].withCancel);
        EXPECT_EQ(bufferBytes(next->s()), edited);
        // The journal holds the restored bytes as edits: undone, the file's bytes come back.
        EXPECT_FALSE(next->s().UndoStack.isEmpty());
        if (original.size() == edited.size()) {
            EXPECT_EQ(next->s().ValueDelta, total);
        }
        // One record is left, the document's own.
        next->written();
        EXPECT_EQ(records(), std::vector<std::string>{next->s().Record->currentRecord()});
        // Saved, nothing is left to offer.
        next->file(file_item::kSave);
        EXPECT_EQ(readFileBytes(name), edited);
        next->written();
        EXPECT_TRUE(records().empty());
        next.reset();
        dir.write("data.bin", original);
    }
}

TEST_F(RecoveryTest, TheOfferNamesTheBytesAndItsTimeAndUndoGivesTheFileBack) {
    {
        auto first = start(name);
        DataChange(first->s(), 10, 0);
        DataChange(first->s(), 11, 0);
    }
    auto next = start(name, {Answer::Yes});
    const std::string& text = next->p().messageBox().asked.at(0).text;
    EXPECT_TRUE(text.starts_with("保存されていない変更があります（2 バイト、20")) << text;
    EXPECT_TRUE(text.ends_with("）。復元しますか？")) << text;
    EXPECT_EQ(journalEntries(next->s().UndoStack).size(), 2u);
    next->edit(edit_item::kUndo);
    next->edit(edit_item::kUndo);
    EXPECT_EQ(bufferBytes(next->s()), original);
    EXPECT_EQ(next->s().ValueDelta, 0);
}

TEST_F(RecoveryTest, NoDropsTheRecordAndCancelKeepsItForLater) {
    {
        auto first = start(name);
        DataChange(first->s(), 10, 0);
    }
    {
        auto cancelled = start(name, {Answer::Cancel});
        EXPECT_EQ(bufferBytes(cancelled->s()), original);
    }
    EXPECT_EQ(records().size(), 1u);
    {
        auto refused = start(name, {Answer::No});
        EXPECT_EQ(refused->p().messageBox().asked.size(), 1u);
        EXPECT_EQ(bufferBytes(refused->s()), original);
    }
    EXPECT_TRUE(records().empty());
    auto last = start(name);
    EXPECT_TRUE(last->p().messageBox().asked.empty());
}

// The file changed on disk between: the changes are never applied over it; they can be saved
// under another name, on the file's new bytes, or kept.
TEST_F(RecoveryTest, AFileChangedSinceIsNeverWrittenOver) {
    {
        auto first = start(name);
        DataChange(first->s(), 10, 0xEE);
    }
    // Another program's change that keeps the size and the time: only the digest tells.
    struct stat before {};
    ASSERT_EQ(::stat(name.c_str(), &before), 0);
    Bytes theirs = original;
    theirs[2000] = 0x99;
    dir.write("data.bin", theirs);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
    {
        auto kept = start(name, {Answer::No});
        ASSERT_EQ(kept->p().messageBox().asked.size(), 1u);
        EXPECT_FALSE(kept->p().messageBox().asked[0].withCancel);
        EXPECT_NE(kept->p().messageBox().asked[0].text.find("ほかのプログラムによって変更"),
                  std::string::npos);
        EXPECT_EQ(bufferBytes(kept->s()), theirs);
    }
    EXPECT_EQ(records().size(), 1u);
    const std::string recovered = dir.file("recovered.bin");
    {
        auto saved = start(name, {Answer::Yes}, {recovered});
        EXPECT_EQ(bufferBytes(saved->s()), theirs);
        EXPECT_TRUE(saved->s().UndoStack.isEmpty());
    }
    Bytes expected = theirs;
    expected[10] = 0xEE;
    EXPECT_EQ(readFileBytes(recovered), expected);
    EXPECT_TRUE(records().empty());
}

TEST_F(RecoveryTest, ARevertGivesTheChangesUpAndAFailedSaveKeepsThem) {
    {
        auto run = start(name);
        DataChange(run->s(), 10, 1);
        run->written();
        run->file(file_item::kRevert);
        EXPECT_EQ(bufferBytes(run->s()), original);
        EXPECT_TRUE(run->p().messageBox().asked.empty());
        run->written();
        EXPECT_TRUE(records().empty());

        DataChange(run->s(), 11, 1);
        run->p().dialogs().saveAnswers.push_back(dir.file("no/such/folder/x.bin"));
        run->file(file_item::kSaveAs);
        run->written();
        EXPECT_EQ(records().size(), 1u);
    }
    auto next = start(dir.file("no/such/folder/x.bin"));
    EXPECT_TRUE(next->p().messageBox().asked.empty());
    EXPECT_EQ(records().size(), 1u) << "kept for the file it was made on";
}

// Dropping or opening another file keeps the document's record; opening the file again in the
// same run offers it.
TEST_F(RecoveryTest, AnotherFileKeepsTheRecordAndOpeningTheFileAgainOffersIt) {
    const std::string other = dir.write("other.bin", std::string(100, 'o'));
    auto run = start(name, {Answer::Yes});
    DataChange(run->s(), 20, 0xAB);
    run->h.form.surfaceDrop({other});
    while (run->p().loadTimer().isEnabled()) run->h.form.loadTimerTick();
    EXPECT_EQ(bufferBytes(run->s()), Bytes(100, 'o'));
    EXPECT_TRUE(run->p().messageBox().asked.empty());
    run->loadWhole(name);
    ASSERT_EQ(run->p().messageBox().asked.size(), 1u);
    Bytes expected = original;
    expected[20] = 0xAB;
    EXPECT_EQ(bufferBytes(run->s()), expected);
}

TEST_F(RecoveryTest, AStartsBufferIsOfferedAtTheNextStartWithoutAFile) {
    Bytes edited;
    {
        auto first = start("");
        DataChange(first->s(), 3, 0x41);
        first->p().dialogs().inputAnswers.push_back("40");
        first->file(file_item::kAddCapacity);
        edited = bufferBytes(first->s());
    }
    {
        auto withFile = start(name);
        EXPECT_TRUE(withFile->p().messageBox().asked.empty()) << "only a start without a file";
    }
    auto next = start("", {Answer::Yes});
    ASSERT_EQ(next->p().messageBox().asked.size(), 1u);
    EXPECT_EQ(bufferBytes(next->s()), edited);
}

TEST_F(RecoveryTest, ARecordWhoseFileIsGoneIsOfferedAtStartUpToSaveElsewhere) {
    {
        auto first = start(name);
        DataChange(first->s(), 30, 0x42);
    }
    fs::remove(name);
    const std::string saved = dir.file("saved.bin");
    {
        auto kept = start("", {Answer::Cancel});
        ASSERT_EQ(kept->p().messageBox().asked.size(), 1u);
        EXPECT_NE(kept->p().messageBox().asked[0].text.find(name), std::string::npos);
    }
    EXPECT_EQ(records().size(), 1u);
    { auto savedRun = start("", {Answer::Yes}, {saved}); }
    Bytes expected(original.size(), 0);
    expected[30] = 0x42;
    EXPECT_EQ(readFileBytes(saved), expected);
    EXPECT_TRUE(records().empty());
    auto last = start("");
    EXPECT_TRUE(last->p().messageBox().asked.empty());
}

// A save over the file that another program changed since the load asks first, naming what
// changed; No writes nothing and keeps the changes and their record.
TEST_F(RecoveryTest, ASaveOverAFileChangedByAnotherProgramAsksFirst) {
    auto run = start(name);
    DataChange(run->s(), 0, 0xFF);
    dir.write("data.bin", std::string(10, 'x'));
    run->p().messageBox().answers.push_back(Answer::No);
    run->file(file_item::kSave);
    ASSERT_EQ(run->p().messageBox().asked.size(), 1u);
    const std::string& text = run->p().messageBox().asked[0].text;
    EXPECT_TRUE(
        text.starts_with(std::string(kChangedOnDiskQuestion) + "\nサイズ: 3000 → 10 バイト"))
        << text;
    EXPECT_FALSE(run->p().messageBox().asked[0].withCancel);
    EXPECT_EQ(readFileBytes(name), Bytes(10, 'x'));
    run->written();
    EXPECT_EQ(records().size(), 1u);

    run->p().messageBox().answers.push_back(Answer::Yes);
    run->file(file_item::kSave);
    EXPECT_EQ(readFileBytes(name), bufferBytes(run->s()));
    // Saved: the next save has nothing to ask.
    run->file(file_item::kSave);
    EXPECT_EQ(run->p().messageBox().asked.size(), 2u);
    run->written();
    EXPECT_TRUE(records().empty());
}

// Changes made at once after a save are offered on the saved file at the next start: the digest
// of what the save left, which the record's writer takes off the window's thread, is of those
// bytes however soon the changes come (an end cut off, a write at the end).
TEST_F(RecoveryTest, ChangesRightAfterASaveAreOfferedOnTheSavedFile) {
    Bytes large(std::size_t{32} << 20);  // long enough to outlast the window's next steps
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<std::uint8_t>(i * 13 + (i >> 12));
    }
    const std::string file = dir.write("large.bin", large);
    Bytes edited;
    {
        auto run = start(file);
        DataChange(run->s(), 5, 0x55);
        run->file(file_item::kSave);
        run->p().dialogs().inputAnswers.push_back("-1000");
        run->file(file_item::kAddCapacity);
        DataChange(run->s(), run->s().LastIndex(), 0xAA);
        edited = bufferBytes(run->s());
        EXPECT_TRUE(run->p().messageBox().asked.empty());
    }
    auto next = start(file, {Answer::Yes});
    ASSERT_EQ(next->p().messageBox().asked.size(), 1u);
    EXPECT_TRUE(next->p().messageBox().asked[0].text.starts_with(kOfferStart));
    EXPECT_EQ(bufferBytes(next->s()), edited);
}

// The load takes the file's digest as its reader thread reads it, whatever the file's length.
TEST_F(RecoveryTest, TheLoadTakesTheDigestAndIdentityOfTheFile) {
    auto run = start("");
    for (const std::size_t size : {std::size_t{1}, std::size_t{321}, std::size_t{20'321},
                                   std::size_t{3} << 20, (std::size_t{5} << 20) + 77}) {
        SCOPED_TRACE(size);
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + size);
        const std::string file = dir.write("sized.bin", bytes);
        run->loadWhole(file);
        ASSERT_EQ(bufferBytes(run->s()), bytes);
        EXPECT_EQ(run->s().DocumentDigest, digestOf(bytes));
        ASSERT_TRUE(run->s().DocumentBase);
        EXPECT_EQ(run->s().DocumentBase->path, fs::canonical(file).string());
        EXPECT_EQ(run->s().DocumentBase->file, identityOf(file));
    }
}

TEST_F(RecoveryTest, ClosingAsksNothingAndAnUnchangedDocumentLeavesNoRecord) {
    {
        auto run = start(name);
        EXPECT_TRUE(run->p().messageBox().shown.empty());
    }
    EXPECT_TRUE(records().empty());
}

TEST_F(RecoveryTest, AFullStateFolderIsToldOnceAndTheEditsGoOn) {
    fs::create_directory(dir.file("state"));
    if (::mount("tmpfs", dir.file("state").c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    const std::string large = dir.write("large.bin", Bytes(256 << 10, 1));
    {
        auto run = start(large);
        run->s().DataStock.assign(128 << 10, 0x33);
        for (int i = 0; i < 5; ++i) {
            run->cursorAt(0);
            run->edit(edit_item::kPasteStock);
            DataChange(run->s(), 1, static_cast<std::uint8_t>(i));
            run->written();
            run->h.deliverNotices();
        }
        // 128 KiB of changes do not fit in 64 KiB: the user hears of it once.
        const std::string expected = "保存されていない変更を記録できません（" + dir.file("state") +
                                     "）。保存するまでは、プログラムが終わると変更は失われます。";
        EXPECT_EQ(run->p().messageBox().shown,
                  (std::vector<fake::ShownMessage>{{expected, "veldran"}}));
        EXPECT_EQ(run->s().DataBuffer[1], 4);
    }
    ::umount2(dir.file("state").c_str(), MNT_DETACH);
}

}  // namespace
}  // namespace veldran
