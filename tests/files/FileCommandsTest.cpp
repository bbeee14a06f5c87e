// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FileCommands.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "core/DataChange.h"
#include "core/Markers.h"
#include "fake/Harness.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "files/FileLoading.h"
#include "files/FileSaving.h"
#include "files/MemoryNeed.h"
#include "platform/FailureReason.h"
#include "platform/OldCopies.h"
#include "platform/PieceBackup.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

using fake::bufferBytes;
using fake::readFileBytes;

// The save's failure, with its reason and the file's name beneath.
fake::ShownMessage saveFailed(const std::string& reason, const std::string& name) {
    return {"ファイルのセーブ失敗", "veldran",
            name.empty() ? reason : reason + "\nファイル: " + name};
}

void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

struct FileCommandsTest : fake::ProgramTest {
    FileCommandsTest() : ProgramTest({16, 20, /*maximized=*/true}) {}
    void click(int item) { h.form.menuClick(MenuId::File, item); }
};

TEST_F(FileCommandsTest, OpenEditSaveWritesExactlyTheBuffer) {
    const std::string name = dir.write("long.bin", std::string(5000, 'L'));
    p().dialogs().openAnswers.push_back(name);
    click(file_item::kOpen);
    while (p().loadTimer().isEnabled()) h.form.loadTimerTick();
    DataChange(s(), 1, 'x');
    // A shorter buffer saved over the longer file leaves exactly LastIndex + 1 bytes.
    p().dialogs().inputAnswers.push_back("-4000");
    click(file_item::kAddCapacity);
    ASSERT_EQ(s().LastIndex(), 999);
    click(file_item::kSave);
    std::vector<std::uint8_t> expected(1000, 'L');
    expected[1] = 'x';
    EXPECT_EQ(readFileBytes(name), expected);
    EXPECT_EQ(p().statusBar().at(1).history.back(), "Saving File... Done");
    EXPECT_EQ(p().window().announcements,
              (std::vector<std::string>{"Loading File... Done", "Saving File... Done"}));
    EXPECT_EQ(p().window().caption(), name);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(s().ValueDelta, 'x' - 'L');  // a save resets nothing
    EXPECT_EQ(s().UndoStack.Top(), 0);
}

TEST_F(FileCommandsTest, SaveWithoutANameAsksWithTheOpenDialog) {
    p().dialogs().openAnswers.push_back(std::nullopt);
    click(file_item::kSave);
    EXPECT_EQ(messages(), (std::vector<fake::ShownMessage>{
                              saveFailed("保存先のファイル名が選ばれませんでした", "")}));
    EXPECT_EQ(p().dialogs().saveShown, 0);
    EXPECT_EQ(p().dialogs().openToSaveShown, 1);

    const std::string name = dir.file("new.bin");
    p().dialogs().openAnswers.push_back(name);
    click(file_item::kSave);
    EXPECT_EQ(readFileBytes(name), bufferBytes(s()));
    EXPECT_EQ(s().CurrentFile, name);
    EXPECT_EQ(p().window().caption(), name);
}

TEST_F(FileCommandsTest, SaveAsTakesTheNewNameAndCancelDoesNothing) {
    loadWhole(dir.write("a.bin", std::string(100, 'a')));
    p().dialogs().saveAnswers.push_back(std::nullopt);
    click(file_item::kSaveAs);
    EXPECT_EQ(s().CurrentFile, dir.file("a.bin"));
    EXPECT_TRUE(messages().empty());
    p().dialogs().saveAnswers.push_back(dir.file("b.bin"));
    click(file_item::kSaveAs);
    EXPECT_EQ(readFileBytes(dir.file("b.bin")), std::vector<std::uint8_t>(100, 'a'));
    EXPECT_EQ(p().window().caption(), dir.file("b.bin"));
    EXPECT_EQ(p().dialogs().fileDialogTitle, "ファイルの読込・保存");
}

TEST_F(FileCommandsTest, SaveFollowsASymbolicLink) {
    const std::string target = dir.write("target.bin", std::string(10, 't'));
    const std::string link = dir.file("link.bin");
    std::filesystem::create_symlink(target, link);
    loadWhole(link);
    DataChange(s(), 0, 'T');
    click(file_item::kSave);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(readFileBytes(target)[0], 'T');
}

TEST_F(FileCommandsTest, FailedSaveLeavesTheOldFileAsItWas) {
    const std::string mountPoint = dir.file("small");
    std::filesystem::create_directory(mountPoint);
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{mountPoint};
    const std::string name = mountPoint + "/kept.bin";
    std::ofstream(name, std::ios::binary) << std::string(1000, 'k');
    loadWhole(name);
    p().dialogs().inputAnswers.push_back("200000");  // more than the file system holds
    click(file_item::kAddCapacity);
    click(file_item::kSave);
    EXPECT_EQ(
        messages(),
        (std::vector<fake::ShownMessage>{saveFailed("ディスクの空き容量が足りません", name)}));
    EXPECT_EQ(readFileBytes(name), std::vector<std::uint8_t>(1000, 'k'));
    EXPECT_EQ(p().statusBar().panelText(1), "Saving File...");
    // The message box tells of the failure; nothing says it was saved.
    EXPECT_EQ(p().window().announcements, std::vector<std::string>{"Loading File... Done"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mountPoint),
                            std::filesystem::directory_iterator()),
              1);  // no temporary file left behind
}

// A save in place after a load or a save looks only at the pages written since; whatever wrote
// them (an edit, undo, redo, a paste, a cut and regrowth, a save that failed part way and was
// undone), the file must end up as the buffer after every save.
TEST_F(FileCommandsTest, ASaveInPlaceWritesEveryPageChangedSinceTheLastSave) {
    enum class Step { Edit, Undo, Redo, Paste, CutAndRegrow, Grow, FailedSave, Save };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // A file system too small for a file grown by kTooMuch, so that a save of it fails once the
    // first pages are rewritten, and the save puts them back.
    const std::string small = dir.file("small");
    std::filesystem::create_directory(small);
    const bool mounted = ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") == 0;
    struct Unmount {
        std::string path;
        bool mounted;
        ~Unmount() {
            if (mounted) ::umount(path.c_str());
        }
    } unmount{small, mounted};
    constexpr const char* kTooMuch = "1048576";
    using enum Step;
    const std::vector<Case> cases{
        {"edits undone and redone", {Edit, Save, Edit, Undo, Save, Redo, Save, Undo, Undo, Save}},
        {"a paste across pages, undone", {Paste, Save, Undo, Save, Redo, Edit, Save}},
        {"a cut end grown back to the same length", {CutAndRegrow, Save, Edit, Save}},
        {"grown, then edited past the old end", {Grow, Save, Edit, Save, Undo, Save}},
        {"a failed save, then a save", {Edit, Paste, FailedSave, Save}},
        {"a failed save between two saves", {Edit, Save, Undo, Paste, FailedSave, Redo, Save}},
        {"saved twice over, nothing between", {Edit, Save, Save, Undo, Save}},
    };
    // Six pages and a part, none alike.
    std::vector<std::uint8_t> original(std::size_t{6} * 4096 + 100);
    for (std::size_t i = 0; i < original.size(); ++i) {
        original[i] = static_cast<std::uint8_t>((i * 131 + i / 4096 * 7) % 251);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool fails = std::ranges::count(c.steps, FailedSave) > 0;
        if (fails && !mounted) {
            std::cout << "skipped \"" << c.name << "\": cannot mount a small file system here\n";
            continue;
        }
        const std::string folder = fails ? small : dir.file("plain");
        std::filesystem::create_directories(folder);
        const std::string name = folder + "/pages.bin";
        const std::string link = folder + "/second";
        std::filesystem::remove(link);
        writeFile(name, original);
        // A second link keeps the file: each save rewrites it in place.
        std::filesystem::create_hard_link(name, link);
        loadWhole(name);
        ASSERT_EQ(bufferBytes(s()), original);
        std::vector<std::uint8_t> onDisk = original;
        std::int64_t edits = 0;
        for (const Step step : c.steps) {
            switch (step) {
                case Edit: {
                    // Each in a page of its own, by turns from the end (first of all into what a
                    // growth added) and from the start.
                    const std::int64_t at =
                        edits % 2 == 0 ? s().LastIndex() - 2 - 4096 * (edits / 2)
                                       : std::min<std::int64_t>(s().LastIndex(), 4096 * edits + 77);
                    DataChange(s(), at, static_cast<std::uint8_t>(s().DataBuffer[at] ^ 0x5A));
                    ++edits;
                    break;
                }
                case Undo:
                    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
                    break;
                case Redo:
                    h.form.menuClick(MenuId::Edit, edit_item::kRedo);
                    break;
                case Paste:
                    // Bytes 10 to 5009 over 12000 to 16999: pages 2 to 4.
                    placeMatch(s(), 5009, 1);
                    s().Markers[1] = s().Markers[0];
                    s().Markers[1].Color = kSelectionEndColour;
                    placeMatch(s(), 10, 1);
                    s().Markers[1].Active = true;
                    h.form.menuClick(MenuId::Edit, edit_item::kCopyStock);
                    placeMatch(s(), 12000, 1);
                    s().Markers[1].Active = false;
                    h.form.menuClick(MenuId::Edit, edit_item::kPasteStock);
                    break;
                case CutAndRegrow:
                    p().dialogs().inputAnswers.push_back("-5000");
                    click(file_item::kAddCapacity);
                    p().dialogs().inputAnswers.push_back("5000");
                    click(file_item::kAddCapacity);
                    ASSERT_EQ(s().DataBuffer.size(), original.size());
                    break;
                case Grow:
                    p().dialogs().inputAnswers.push_back("3000");
                    click(file_item::kAddCapacity);
                    break;
                case FailedSave: {
                    const auto before = bufferBytes(s());
                    p().dialogs().inputAnswers.push_back(kTooMuch);
                    click(file_item::kAddCapacity);
                    click(file_item::kSave);
                    ASSERT_EQ(messages().size(), 1u);
                    p().messageBox().shown.clear();
                    EXPECT_EQ(readFileBytes(name), onDisk) << "the failed save was not undone";
                    p().dialogs().inputAnswers.push_back(std::string("-") + kTooMuch);
                    click(file_item::kAddCapacity);
                    ASSERT_EQ(bufferBytes(s()), before);
                    break;
                }
                case Save:
                    click(file_item::kSave);
                    ASSERT_TRUE(messages().empty())
                        << messages().front().text << messages().front().detail;
                    ASSERT_EQ(std::filesystem::hard_link_count(name), 2u) << "not saved in place";
                    onDisk = bufferBytes(s());
                    EXPECT_EQ(readFileBytes(name), onDisk);
                    break;
            }
        }
    }
}

// Where another program has changed the file since the last save, the pages written since say
// nothing of it: once the user lets the save go ahead, the whole file is compared.
TEST_F(FileCommandsTest, ASaveInPlaceOverAFileChangedOutsideComparesAllOfIt) {
    struct Case {
        const char* name;
        bool replaced;  // another file under the name, else the same one written
    };
    for (const Case c : {Case{"written, its time moved", false},
                         Case{"another file, of the same length and time", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> original(std::size_t{4} * 4096, 'o');
        const std::string name = dir.file("outside.bin");
        const std::string link = dir.file("outside-link");
        std::filesystem::remove(link);
        writeFile(name, original);
        std::filesystem::create_hard_link(name, link);
        loadWhole(name);
        DataChange(s(), 1, 'a');
        click(file_item::kSave);
        ASSERT_TRUE(messages().empty());
        struct stat saved {};
        ASSERT_EQ(::stat(name.c_str(), &saved), 0);

        // Page 2 changes on disk, not in the buffer.
        std::vector<std::uint8_t> theirs = readFileBytes(name);
        std::fill_n(theirs.begin() + std::ptrdiff_t{2} * 4096, 10, 'X');
        struct timespec times[2] = {saved.st_atim, saved.st_mtim};
        if (c.replaced) {
            std::filesystem::remove(link);
            const std::string other = dir.file("other.bin");
            writeFile(other, theirs);
            std::filesystem::rename(other, name);
            std::filesystem::create_hard_link(name, link);
        } else {
            writeFile(name, theirs);
            times[1].tv_sec += 1;
        }
        ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, 0), 0);

        DataChange(s(), 3 * 4096 + 5, 'b');
        p().messageBox().answers.push_back(Answer::Yes);
        click(file_item::kSave);
        EXPECT_EQ(p().messageBox().asked.size(), 1u);
        p().messageBox().asked.clear();
        ASSERT_TRUE(messages().empty());
        EXPECT_EQ(std::filesystem::hard_link_count(name), 2u);
        EXPECT_EQ(readFileBytes(name), bufferBytes(s()));
    }
}

TEST_F(FileCommandsTest, ASaveRefusedAtOnceSaysSoWithoutSayingItIsSaving) {
    std::filesystem::create_directory(dir.file("folder"));
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
    constexpr const char* kNotRegular = "通常のファイルではありません（フォルダーやデバイスなど）";
    const std::pair<std::string, const char*> cases[] = {
        {dir.file("nowhere/new.bin"), "保存先のフォルダーが見つかりません"},
        {dir.file("folder"), kNotRegular},
        {dir.file("fifo"), kNotRegular},
        {dir.file("folder/"), "ファイル名として使えない名前です"},
        // As the name came, its line feed and its byte that is not UTF-8 shown as bytes.
        {dir.file("nowhere/a\nb\xFF.bin"), "保存先のフォルダーが見つかりません"},
    };
    loadWhole(dir.write("a.bin", std::string(100, 'a')));
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        p().messageBox().shown.clear();
        const auto panelBefore = p().statusBar().at(1).history;
        p().dialogs().saveAnswers.push_back(name);
        click(file_item::kSaveAs);
        std::string shown = name;
        if (const auto at = shown.find("a\nb\xFF"); at != std::string::npos)
            shown.replace(at, 4, "a\\x0Ab\\xFF");
        EXPECT_EQ(messages(), (std::vector<fake::ShownMessage>{saveFailed(reason, shown)}));
        EXPECT_EQ(p().statusBar().at(1).history, panelBefore);
        EXPECT_EQ(p().window().caption(), dir.file("a.bin"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
}

TEST_F(FileCommandsTest, AddCapacityRoundsAndKeepsAtLeastOneByte) {
    struct Case {
        const char* answer;
        std::int64_t lastIndex;  // from 99
    };
    for (const Case& c :
         {Case{"100", 199}, Case{"-999", 99}, Case{"-1000", 99}, Case{"-99", 0}, Case{"-100", 99},
          Case{"0.5", 100}, Case{"1.5", 100}, Case{"2.5", 102}, Case{"-0.5", 98}, Case{"abc", 99},
          Case{"12abc", 99}, Case{"", 99}, Case{"1e13", 99}, Case{"1e19", 99}, Case{" 3 ", 102}}) {
        SCOPED_TRACE(c.answer);
        loadWhole(dir.write("c.bin", std::string(100, 'c')));
        const int clears = p().surface().clearCount();
        p().dialogs().inputAnswers.push_back(c.answer);
        click(file_item::kAddCapacity);
        EXPECT_EQ(s().LastIndex(), c.lastIndex);
        ASSERT_EQ(s().DataBuffer.size(), static_cast<std::size_t>(c.lastIndex) + 1);
        const auto bytes = bufferBytes(s());
        for (std::int64_t i = 0; i <= c.lastIndex; ++i) ASSERT_EQ(bytes[i], i < 100 ? 'c' : 0);
        EXPECT_EQ(p().surface().clearCount(), clears);  // no redraw
    }
    const auto& prompt = p().dialogs().prompts.back();
    EXPECT_EQ(std::tie(prompt.prompt, prompt.title, prompt.defaultAnswer),
              std::make_tuple("追加バイト数", "ファイルの容量追加", "0"));
}

TEST_F(FileCommandsTest, AddCapacityGrowsPastTwoGiBButNotPastWhatTheMachineHolds) {
    loadWhole(dir.write("c.bin", std::string(2000, 'c')));
    // More than any machine here holds: refused at once, silently, as a failed resize is.
    p().dialogs().inputAnswers.push_back("1099511627776");
    click(file_item::kAddCapacity);
    EXPECT_EQ(s().LastIndex(), 1999);
    EXPECT_EQ(s().DataBuffer.size(), 2000u);
    // 1999 + 2147481649 is a buffer of 2 GiB and one byte; its new pages cost nothing until
    // written, but the machine must have them.
    if (!fitsInMemory(std::int64_t{1} << 31, memoryRoom())) GTEST_SKIP() << "no 2 GiB free here";
    p().dialogs().inputAnswers.push_back("2147481649");
    click(file_item::kAddCapacity);
    EXPECT_EQ(s().LastIndex(), std::int64_t{1} << 31);
    EXPECT_EQ(s().DataBuffer.size(), (std::size_t{1} << 31) + 1);
    EXPECT_EQ(s().DataBuffer[std::size_t{1} << 31], 0);
    EXPECT_EQ(s().DataBuffer[1999], 'c');
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileCommandsTest, RevertReadsTheFileAgain) {
    click(file_item::kRevert);  // no current file: nothing
    EXPECT_TRUE(messages().empty());
    const std::string name = dir.write("r.bin", std::string(50, 'r'));
    loadWhole(name);
    DataChange(s(), 5, 'R');
    click(file_item::kRevert);
    while (p().loadTimer().isEnabled()) h.form.loadTimerTick();
    EXPECT_EQ(s().DataBuffer[5], 'r');
    EXPECT_EQ(s().ValueDelta, 0);
    EXPECT_EQ(s().UndoStack.Top(), 0);  // the journal still holds the edit
}

TEST_F(FileCommandsTest, EveryItemIsIgnoredWhileLoading) {
    fLoad(s(), p(), dir.write("big.bin", std::string(50000, 'b')));
    ASSERT_TRUE(s().Loading());
    for (int item = 0; item <= 7; ++item) click(item);
    EXPECT_EQ(p().dialogs().openShown + p().dialogs().saveShown, 0);
    EXPECT_TRUE(p().dialogs().prompts.empty());
    EXPECT_EQ(p().window().endProgramCalls, 0);
    EXPECT_EQ(s().LastIndex(), 49999);
    EXPECT_TRUE(messages().empty());
    h.form.surfaceDrop({dir.write("other.bin", std::string(10, 'o'))});
    EXPECT_EQ(s().LastIndex(), 49999);
    // Closing the window ends the load quietly: no tick comes after, and none would complain.
    h.form.closing();
    EXPECT_FALSE(s().CurrentLoad);
    EXPECT_FALSE(p().loadTimer().isEnabled());
    h.form.loadTimerTick();
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileCommandsTest, QuitEndsAtOnce) {
    click(file_item::kQuit);
    EXPECT_EQ(p().window().endProgramCalls, 1);
    click(file_item::kNew);
    click(4);
    EXPECT_EQ(p().window().endProgramCalls, 1);
}

TEST_F(FileCommandsTest, DropLoadsTheFirstFile) {
    const std::string first = dir.write("1.bin", std::string(30, '1'));
    h.form.surfaceDrop({first, dir.write("2.bin", "2"), dir.write("3.bin", "3")});
    EXPECT_EQ(s().CurrentFile, first);
    EXPECT_EQ(s().LastIndex(), 29);
    h.form.surfaceDrop({});
    h.form.surfaceDrop({""});
    EXPECT_EQ(s().CurrentFile, first);
    EXPECT_TRUE(messages().empty());
}

TEST_F(FileCommandsTest, ASaveIsSeenToBeginBeforeItWritesAndShowsTheBusyPointerWhenLarge) {
    struct Case {
        const char* what;
        std::size_t size;
        bool busy;
    };
    const Case cases[] = {{"small", 1000, false}, {"large", kBusySaveSize, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = dir.write(std::string(c.what) + ".bin", std::string(c.size, 'o'));
        loadWhole(name);
        DataChange(s(), 0, 'n');
        std::string painted;
        std::uint8_t onDisk = 0;
        int busyWhilePainted = 0;
        p().window().onPaintNow = [&] {
            painted = p().statusBar().panelText(1);
            onDisk = readFileBytes(name).front();
            busyWhilePainted = p().window().busyDepth;
        };
        const int busyBefore = p().window().busyCalls;
        click(file_item::kSave);
        EXPECT_EQ(painted, "Saving File...");
        EXPECT_EQ(onDisk, 'o');  // painted before the first byte was written
        EXPECT_EQ(busyWhilePainted, c.busy ? 1 : 0);
        EXPECT_EQ(p().window().busyCalls - busyBefore, c.busy ? 1 : 0);
        EXPECT_EQ(p().window().busyDepth, 0);
        EXPECT_EQ(readFileBytes(name).front(), 'n');
    }
}

// A copy of old bytes as a save of this user's leaves one: theirs, for them alone.
std::string plantCopy(const fake::TempDir& dir, const std::string& name, mode_t mode = 0600) {
    std::string path = dir.write(name, std::string(90, 'o'));
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
}

TEST_F(FileCommandsTest, OpeningAFileBesideCopiesOfItsOldBytesSaysWhereTheyAreOnce) {
    const std::string name = dir.write("data.bin", std::string(100, 'd'));
    const std::string beside = plantCopy(dir, ".data.bin.veldran-old-Ab12Cd");
    // A name is shown as it is, its line feed and its byte that is not UTF-8 as bytes.
    const std::string odd = plantCopy(dir,
                                      ".data.bin.veldran-old-a\nb\xFF"
                                      "cd");
    // Not copies of this file's old bytes: another length, another file's.
    plantCopy(dir, ".data.bin.veldran-old-toolong");
    plantCopy(dir, ".other.bin.veldran-old-Ab12Cd");
    // Not a copy a save of this user's made: of another mode, another user's, a link to one.
    plantCopy(dir, ".data.bin.veldran-old-mode44", 0644);
    const std::string planted = plantCopy(dir, ".data.bin.veldran-old-nobody");
    ASSERT_EQ(::chown(planted.c_str(), 65534, 65534), 0);
    std::filesystem::create_symlink(beside, dir.file(".data.bin.veldran-old-linked"));
    const auto state = stateFolder(true);
    ASSERT_TRUE(state.has_value());
    const std::string absolute = std::filesystem::canonical(dir.path()).string();
    const std::string kept = *state + "/" + stateName(absolute, "data.bin", "Zz9Yy8");
    std::ofstream(kept, std::ios::binary) << std::string(80, 'o');
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);

    loadWhole(name);
    ASSERT_EQ(messages().size(), 1u);
    const std::string text = messages()[0].text;
    EXPECT_EQ(text.rfind("以前のセーブで残った元の内容のコピーがあります:", 0), 0u) << text;
    EXPECT_NE(text.find("\n" + std::filesystem::canonical(beside).string() + "（"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n" + kept + "（"), std::string::npos) << text;
    EXPECT_NE(text.find("\n" + absolute + "/.data.bin.veldran-old-a\\x0Ab\\xFFcd（"),
              std::string::npos)
        << text;
    for (const char* other : {"toolong", "other.bin", "mode44", "nobody", "linked"})
        EXPECT_EQ(text.find(other), std::string::npos) << other << " in " << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
    EXPECT_EQ(messages()[0].list, "") << "a few copies need no list";
    // The file loads as usual, and a revert does not say it again.
    EXPECT_EQ(bufferBytes(s()), std::vector<std::uint8_t>(100, 'd'));
    click(file_item::kRevert);
    while (p().loadTimer().isEnabled()) h.form.loadTimerTick();
    EXPECT_EQ(messages().size(), 1u);
    std::filesystem::remove(kept);
    std::filesystem::remove(odd);
}

// The backup a save of `fresh` over the file `path`, which holds `old`, keeps of its pages
// `pages`, as the save leaves it beside the file, complete and named.
std::string plantBackup(const std::string& path, const std::vector<std::uint8_t>& old,
                        const std::vector<std::uint8_t>& fresh,
                        const std::vector<std::int64_t>& pages, const char* unique = "Ab12Cd") {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    std::string backup =
        std::filesystem::path(path).parent_path().string() + "/" +
        besideName(std::filesystem::path(path).filename().string(), CopyKind::OldPieces, unique);
    const int fd = ::open(backup.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    PieceBackupWriter writer(fd, fresh);
    PieceBackupHeader header;
    header.device = info.st_dev;
    header.inode = info.st_ino;
    header.oldSize = static_cast<std::int64_t>(old.size());
    header.mode = info.st_mode & 07777;
    header.modifiedSeconds = info.st_mtim.tv_sec;
    header.modifiedNanoseconds = info.st_mtim.tv_nsec;
    EXPECT_TRUE(writer.begin(header));
    for (const std::int64_t page : pages) {
        const auto from = static_cast<std::size_t>(page * kBackupPage);
        const std::size_t to = std::min(old.size(), from + static_cast<std::size_t>(kBackupPage));
        EXPECT_TRUE(writer.add(page * kBackupPage, std::span(old).subspan(from, to - from)));
    }
    EXPECT_TRUE(writer.finish());
    ::close(fd);
    return backup;
}

// Opening a file that a save left part way (killed, or its undoing failed too) puts its old
// bytes back before it is read, and says so; where the file is not as any part of the save left
// it, the user decides, or is told why it stays as it is.
TEST_F(FileCommandsTest, OpeningAFileASaveLeftPartWayPutsItsOldBytesBackFirst) {
    constexpr std::size_t kSize = 3 * static_cast<std::size_t>(kBackupPage) + 10;
    const std::vector<std::uint8_t> old(kSize, 'o');
    std::vector<std::uint8_t> fresh = old;
    fresh[5] = 'n';
    fresh[2 * kBackupPage + 1] = 'n';
    fresh[2 * kBackupPage + 9] = 'n';
    std::vector<std::uint8_t> partWay = old;  // the first page written, the second not yet
    std::copy(fresh.begin(), fresh.begin() + kBackupPage, partWay.begin());
    std::vector<std::uint8_t> torn = fresh;
    torn[2 * kBackupPage + 9] = 'o';  // the second page's write cut short
    struct Case {
        const char* what;
        std::vector<std::uint8_t> left;  // what the save left in the file
        std::optional<Answer> answer;    // to the question, when it is asked
        std::vector<std::uint8_t> loaded;
        std::string told;  // the start of the one message shown, empty for none
        bool backupStays;
    };
    const Case cases[] = {
        {"part way", partWay, std::nullopt, old,
         "前回のセーブが途中で終わっていたため、ファイルを元の内容に戻しました:", false},
        {"wholly new", fresh, std::nullopt, fresh, "", false},
        {"torn, put back", torn, Answer::Yes, old,
         "前回のセーブが途中で終わっていたため、ファイルを元の内容に戻しました:", false},
        {"torn, left", torn, Answer::No, torn, "", false},
        {"torn, for later", torn, Answer::Cancel, torn, "", true},
        {"another length", std::vector<std::uint8_t>(kSize + 1, 'x'), std::nullopt,
         std::vector<std::uint8_t>(kSize + 1, 'x'),
         "途中で終わったセーブの前の内容に、ファイルを戻せませんでした。", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p().messageBox().shown.clear();
        const std::string name = dir.write("data.bin", std::string(old.begin(), old.end()));
        const std::string backup = plantBackup(name, old, fresh, {0, 2});
        {
            // Into the same file, as the save writes.
            std::fstream out(name, std::ios::binary | std::ios::in | std::ios::out);
            out.write(reinterpret_cast<const char*>(c.left.data()),
                      static_cast<std::streamsize>(c.left.size()));
        }
        if (c.answer) p().messageBox().answers.push_back(*c.answer);
        loadWhole(name);
        EXPECT_TRUE(p().messageBox().answers.empty()) << "not asked";
        EXPECT_EQ(bufferBytes(s()), c.loaded);
        EXPECT_EQ(readFileBytes(name), c.loaded);
        EXPECT_EQ(std::filesystem::exists(backup), c.backupStays);
        if (c.told.empty()) {
            EXPECT_TRUE(messages().empty()) << messages()[0].text;
        } else {
            ASSERT_EQ(messages().size(), 1u);
            EXPECT_EQ(messages()[0].text.rfind(c.told, 0), 0u) << messages()[0].text;
        }
        // Not taken for a whole copy of the old bytes by the notice of those.
        for (const fake::ShownMessage& m : messages()) {
            EXPECT_EQ(m.text.find("以前のセーブで残った"), std::string::npos) << m.text;
        }
        std::filesystem::remove(backup);
    }
    // A backup that cannot be used is told of once a run.
    const std::string name = dir.write("data.bin", std::string(old.begin(), old.end()));
    const std::string backup = plantBackup(name, old, fresh, {0}, "Ef34Gh");
    std::filesystem::resize_file(name, kSize + 2);
    p().messageBox().shown.clear();
    loadWhole(name);
    loadWhole(name);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_NE(messages()[0].text.find(backup), std::string::npos) << messages()[0].text;
    EXPECT_EQ(messages()[0].detail, std::string(reason::kChangedSinceSave) + "\nファイル: " + name);
}

// However many copies lie there, the box tells their number and the oldest few, and lists them
// all where the list scrolls.
TEST_F(FileCommandsTest, ManyCopiesOfOldBytesAreCountedAndListed) {
    const std::string name = dir.write("report.bin", std::string(100, 'r'));
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    std::vector<std::string> copies;
    for (int i = 0; i < 300; ++i) {
        char unique[16];
        std::snprintf(unique, sizeof unique, "c%05d", i);
        const std::string copy = ".report.bin.veldran-old-" + std::string(unique);
        plantCopy(dir, copy);
        // Each a second older than the one before it: the oldest first is the last planted.
        const std::time_t when = 2000000000 - i;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(copy).c_str(), times, 0), 0);
        copies.push_back(folder + "/" + copy);
    }
    loadWhole(name);
    ASSERT_EQ(messages().size(), 1u);
    const fake::ShownMessage shown = messages()[0];
    EXPECT_EQ(shown.text.rfind(
                  "以前のセーブで残った元の内容のコピーが 300 個あります。古いものから 5 個:", 0),
              0u)
        << shown.text;
    EXPECT_EQ(std::count(shown.text.begin(), shown.text.end(), '\n'), 5) << shown.text;
    EXPECT_NE(shown.text.find("\n" + copies[299] + "（"), std::string::npos) << shown.text;
    EXPECT_EQ(shown.text.find(copies[0]), std::string::npos) << "the newest is only in the list";
    EXPECT_EQ(shown.detail, "ほかの 295 個を含むすべてのコピーは、詳細の一覧にあります。");
    EXPECT_EQ(std::count(shown.list.begin(), shown.list.end(), '\n'), 299);
    EXPECT_EQ(shown.list.rfind(copies[299] + "（", 0), 0u);
    EXPECT_NE(shown.list.find("\n" + copies[0] + "（"), std::string::npos);
}

}  // namespace
}  // namespace veldran
