// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FileLoading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <numeric>
#include <optional>
#include <thread>

#include "core/DataChange.h"
#include "core/LoadedBytes.h"
#include "core/Markers.h"
#include "fake/AddressSpace.h"
#include "fake/Harness.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "files/FileCommands.h"
#include "platform/CodePage932.h"
#include "platform/ReadAhead.h"
#include "shell/MenuTree.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

using fake::bufferBytes;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return bytes;
}

// A maximised window of 16 columns and 20 rows: the loader does not fit its width.
struct LoadTest : fake::ProgramTest {
    LoadTest() : ProgramTest({16, 20, /*maximized=*/true}) {}
    std::vector<std::string> panel1Since(std::size_t from) {
        const auto& history = p().statusBar().at(1).history;
        return {history.begin() + static_cast<std::ptrdiff_t>(from), history.end()};
    }
    // Waits, as the timer's gaps would, until the file has been read ahead far enough for the
    // next chunk, so that each tick copies what it would copy from a fast disk.
    void awaitNextChunk() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const auto needed = [&] {
            return std::clamp<std::int64_t>(std::int64_t{s().LastIndex()} - s().LoadPos() + 1, 0,
                                            kLoadChunkSize);
        };
        while (s().CurrentLoad && s().CurrentLoad->LoadSource->ready() < needed() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    // Ticks until the loader stops its timer, each tick working for `budget`; the number of
    // ticks it took.
    int tickToEnd(std::optional<std::chrono::nanoseconds> budget = std::nullopt) {
        int ticks = 0;
        while (p().loadTimer().isEnabled() && ticks < 1000000) {
            awaitNextChunk();
            if (budget)
                loadChunksFor(s(), p(), *budget);
            else
                h.form.loadTimerTick();
            ++ticks;
        }
        return ticks;
    }
};

// Every pair of an element of `as` and one of `bs`.
template <class A, std::size_t N, class B, std::size_t M>
std::vector<std::pair<A, B>> cartesian(const A (&as)[N], const B (&bs)[M]) {
    std::vector<std::pair<A, B>> all;
    for (const A& a : as)
        for (const B& b : bs) all.emplace_back(a, b);
    return all;
}

TEST_F(LoadTest, TickTextsFollowTheChunks) {
    struct Case {
        std::size_t size;
        std::vector<std::string> texts;  // panel 1 from the first tick on
    };
    const Case cases[] = {
        {100, {"Loading File... 100/99", "Loading File... Done"}},
        {10321,
         {"Loading File... 321/10320", "Loading File... 10321/10320", "Loading File... Done"}},
        {25000,
         {"Loading File... 321/24999", "Loading File... 10321/24999", "Loading File... 20321/24999",
          "Loading File... Done"}},
    };
    // However many chunks one tick carries, the chunks and their texts are the same.
    struct Budget {
        const char* name;
        std::chrono::nanoseconds budget;
        bool oneChunkATick;
    };
    const Budget budgets[] = {{"one chunk a tick", std::chrono::nanoseconds(0), true},
                              {"a whole load a tick", std::chrono::hours(1), false}};
    for (const auto& [c, b] : cartesian(cases, budgets)) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, " + b.name);
        const auto bytes = pattern(c.size);
        const std::string name = dir.write("f" + std::to_string(c.size) + ".bin", bytes);
        p().window().announcements.clear();
        fLoad(s(), p(), name);
        ASSERT_TRUE(s().Loading());
        EXPECT_EQ(s().LoadPos(), std::min<std::int64_t>(321, static_cast<std::int64_t>(c.size)));
        EXPECT_EQ(p().window().caption(), name);
        EXPECT_EQ(p().statusBar().panelText(1), "Value:unchanged");
        const std::size_t from = p().statusBar().at(1).history.size();
        EXPECT_EQ(tickToEnd(b.budget), b.oneChunkATick ? static_cast<int>(c.texts.size()) - 1 : 1);
        EXPECT_EQ(panel1Since(from), c.texts);
        // A screen reader hears the end once, and none of the texts on the way.
        EXPECT_EQ(p().window().announcements, std::vector<std::string>{"Loading File... Done"});
        EXPECT_FALSE(s().Loading());
        EXPECT_FALSE(s().CurrentLoad);
        EXPECT_EQ(bufferBytes(s()), bytes);
        EXPECT_EQ(s().LastIndex(), static_cast<std::int64_t>(c.size) - 1);
        EXPECT_EQ(s().ReadChunk.size(), 10000u);
    }
    EXPECT_TRUE(messages().empty());
}

TEST_F(LoadTest, TicksDrawNothing) {
    fLoad(s(), p(), dir.write("a.bin", pattern(50000)));
    const int clears = p().surface().clearCount();
    tickToEnd();
    EXPECT_EQ(p().surface().clearCount(), clears);
}

TEST_F(LoadTest, FirstScreenIsDrawnAtOnce) {
    fLoad(s(), p(), dir.write("a.bin", std::string(400, 'Q')));
    const auto rows = p().surface().lastFrame(fake::SurfaceOp::Kind::Row);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].text, std::u16string(17, u'Q'));
}

TEST_F(LoadTest, LoadKeepsJournalsMarkersAndScrollPosition) {
    fLoad(s(), p(), dir.write("big.bin", pattern(20000)));
    tickToEnd();
    DataChange(s(), 3, 0xEE);
    s().Markers[0] = {2, 5, kCursorColour, true};
    p().slider().setValue(40);
    ASSERT_EQ(s().TopRow, 40);
    fLoad(s(), p(), dir.write("other.bin", pattern(30000, 9)));
    tickToEnd();
    EXPECT_EQ(s().UndoStack.Top(), 0);
    EXPECT_EQ(s().ValueDelta, 0);
    EXPECT_EQ(std::make_tuple(s().Markers[0].Col, s().Markers[0].Row, s().Markers[0].Active),
              std::make_tuple(2, 5, true));
    EXPECT_EQ(s().TopRow, 40);
}

TEST_F(LoadTest, EmptyNameDoesNothing) {
    s().ValueDelta = 5;
    const auto before = bufferBytes(s());
    fLoad(s(), p(), "");
    EXPECT_EQ(s().ValueDelta, 5);
    EXPECT_EQ(bufferBytes(s()), before);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(s().Loading());
}

TEST_F(LoadTest, UnopenableNamesFailAtOnceAndKeepTheDocumentAndItsName) {
    const std::string document = dir.file("doc.bin");
    fLoad(s(), p(), dir.write("doc.bin", pattern(500)));
    tickToEnd();
    DataChange(s(), 0, 1);
    const auto edited = bufferBytes(s());
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::mkdir(dir.file("folder.d").c_str(), 0700);
    // More than any machine here holds: refused before a byte of it is read.
    const std::string huge = dir.write("huge.bin", "");
    ASSERT_EQ(::truncate(huge.c_str(), std::int64_t{1} << 40), 0);
    constexpr const char* kNotRegular = "通常のファイルではありません（フォルダーやデバイスなど）";
    struct Case {
        std::string name;
        std::string reason;  // the line beneath the message, or where it is long its start
    };
    const Case cases[] = {
        {dir.file("missing.bin"), "ファイルが見つかりません"},
        {dir.write("empty.bin", ""), "ファイルが空です（0 バイト）"},
        {fifo, kNotRegular},
        {dir.file("folder.d"), kNotRegular},
        {"/dev/zero", kNotRegular},
        {huge, "メモリが足りません（ファイル 1.00 TiB、使えるメモリ "},
        {dir.file("missing.d/a.bin"), "ファイルが見つかりません"},
        {dir.file("doc.bin/a.bin"), "パスの途中にフォルダーでないものがあります"},
        {std::string(5000, 'n'), "ファイル名が長すぎます"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        fLoad(s(), p(), c.name);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));  // no hang
        // The reason and the file's name beneath the fixed text.
        const fake::ShownMessage shown = messages().back();
        EXPECT_EQ(shown.text, "ファイルのオープン失敗");
        EXPECT_EQ(shown.title, "veldran");
        EXPECT_TRUE(shown.detail.starts_with(c.reason)) << shown.detail;
        EXPECT_TRUE(shown.detail.ends_with("\nファイル: " + c.name)) << shown.detail;
        EXPECT_FALSE(s().Loading());
        EXPECT_FALSE(p().loadTimer().isEnabled());
        EXPECT_EQ(bufferBytes(s()), edited);
        EXPECT_EQ(s().LastIndex(), 499);
        EXPECT_EQ(s().ValueDelta, 0);
        // The buffer still holds the document the caption names, and a save goes there.
        EXPECT_EQ(s().CurrentFile, document);
        EXPECT_EQ(p().window().caption(), document);
    }
    EXPECT_EQ(messages().size(), std::size(cases));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.bin")));

    h.form.menuClick(MenuId::File, file_item::kSave);
    EXPECT_EQ(fake::readFileBytes(document), edited);
    EXPECT_EQ(fake::readFileBytes(dir.file("empty.bin")), std::vector<std::uint8_t>{});
    EXPECT_EQ(std::filesystem::file_size(huge), std::uintmax_t{1} << 40);
}

// Under an address-space limit, as `prlimit --as` sets one, a file beyond it is refused at once
// with the limit's reason and the document kept, and one within it loads. In a child process,
// which the limit would otherwise cripple; the child ends with the number of the first check
// that failed.
void loadUnderALimit(LoadTest& t) {
    const auto check = [](bool ok, int step) {
        if (!ok) ::_exit(step);
    };
    EditorState& s = t.s();
    fake::FakePlatform& p = t.p();
    const std::string document = t.dir.write("doc.bin", pattern(500));
    fLoad(s, p, document);
    t.tickToEnd();
    const auto sparse = [&](const char* name, std::int64_t size) {
        std::string file = t.dir.write(name, "");
        check(::truncate(file.c_str(), size) == 0, 2);
        return file;
    };
    const std::string large = sparse("large.bin", std::int64_t{1} << 30);
    const std::string small = sparse("small.bin", std::int64_t{64} << 20);
    // The program's reserve and the sanitizers' own needs, and room for the small file.
    check(fake::limitAddressSpace(std::uint64_t{768} << 20), 3);

    fLoad(s, p, large);
    check(p.messageBox().shown.size() == 1, 4);
    const fake::ShownMessage shown = p.messageBox().shown.back();
    check(shown.text == "ファイルのオープン失敗" &&
              shown.detail.starts_with("メモリが足りません（ファイル 1.00 GiB、"
                                       "このプロセスに許されたメモリの残り "),
          5);
    check(!s.Loading() && s.LastIndex() == 499 && s.CurrentFile == document, 6);
    check(fake::bufferBytes(s) == pattern(500), 7);

    fLoad(s, p, small);
    t.tickToEnd();
    check(p.messageBox().shown.size() == 1, 8);
    check(s.LastIndex() == (std::int64_t{64} << 20) - 1 && s.CurrentFile == small, 9);
    ::_exit(0);
}

TEST_F(LoadTest, AnAddressSpaceLimitRefusesAFileBeyondItAtOnce) {
    EXPECT_EXIT(loadUnderALimit(*this), ::testing::ExitedWithCode(0), "");
}

TEST_F(LoadTest, OpenOfAnUnopenableFileLeavesSaveOnTheShownFile) {
    const std::string document = dir.write("a.bin", pattern(300));
    fLoad(s(), p(), document);
    tickToEnd();
    DataChange(s(), 7, 0x77);
    const std::string other = dir.write("other.bin", "");  // cannot be loaded: empty
    p().dialogs().openAnswers.push_back(other);
    h.form.menuClick(MenuId::File, file_item::kOpen);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(s().CurrentFile, document);
    h.form.menuClick(MenuId::File, file_item::kSave);
    EXPECT_EQ(fake::readFileBytes(other), std::vector<std::uint8_t>{});
    EXPECT_EQ(fake::readFileBytes(document), bufferBytes(s()));
    EXPECT_EQ(s().DataBuffer[7], 0x77);
}

// A file that comes short at the first read, after the buffer was made for it: its name is
// forgotten, and the caption, which named the document before, names no file.
TEST_F(LoadTest, AFileCutShortAtItsFirstReadLeavesTheBufferUnnamed) {
    // sysfs says 4096 bytes for each of its files and gives a few.
    const std::string shortFile = "/sys/kernel/uevent_seqnum";
    struct stat info {};
    if (::stat(shortFile.c_str(), &info) != 0 || info.st_size != 4096) {
        GTEST_SKIP() << shortFile << " is not a file that says 4096 bytes here";
    }
    const std::string document = dir.write("a.bin", pattern(300));
    fLoad(s(), p(), document);
    tickToEnd();
    ASSERT_EQ(p().window().caption(), document);
    fLoad(s(), p(), shortFile);
    EXPECT_EQ(
        messages().back().detail,
        "ファイルを最後まで読めませんでした（読み込み中に短くなったか、読み取りに失敗しました）"
        "\nファイル: " +
            shortFile);
    EXPECT_EQ(s().LastIndex(), 4095);
    EXPECT_EQ(s().CurrentFile, "");
    EXPECT_EQ(p().window().caption(), "veldran");
}

TEST_F(LoadTest, ANameTooLongFailsWithoutTryingShorterOnes) {
    // Relative names: cut by one character at each end, this one would name the file beside it.
    const std::string inner(254, 'n');
    dir.write(inner, "inner");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    fLoad(s(), p(), "a" + inner + "b");
    const std::string huge(1 << 20, '"');  // a megabyte of quotes: one try, not half a million
    fLoad(s(), p(), huge);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_NE(s().LastIndex(), 4);  // "inner" was not loaded
    EXPECT_EQ(s().CurrentFile, "");
}

TEST_F(LoadTest, QuotedNameIsUnwrappedButItsKeyKeepsTheQuote) {
    dir.write("VELDRAN.INI", "[Expressions]\nbin=8\nbin\"=4\n");
    const std::string name = dir.write("a.bin", pattern(1000));
    fLoad(s(), p(), "\"" + name + "\"");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(s().CurrentFile, name);
    EXPECT_EQ(p().window().caption(), name);
    EXPECT_EQ(s().LoadPos(), 4 * 20 + 1);  // the first step used the quoted key's 4 columns
    tickToEnd();
    EXPECT_EQ(bufferBytes(s()), pattern(1000));
}

TEST_F(LoadTest, ColumnsComeFromTheExtension) {
    dir.write("VELDRAN.INI", "[Expressions]\nbin=8\ntxt=abc\nneg=-4\nzero=0\n");
    struct Case {
        const char* name;
        std::int32_t firstStep;  // bytes the first step read: Cols x Rows + 1
    };
    for (const Case& c : {Case{"a.bin", 161}, Case{"a.txt", 321}, Case{"a.neg", 321},
                          Case{"a.zero", 321}, Case{"a.dat", 321}}) {
        fLoad(s(), p(), dir.write(c.name, pattern(2000)));
        EXPECT_EQ(s().LoadPos(), c.firstStep) << c.name;
        tickToEnd();
        EXPECT_EQ(s().Cols, 16) << c.name;  // the layout sets it from the window again
    }
}

// The file is read ahead of the loader by a few MiB: it shrinks behind what has been read.
TEST_F(LoadTest, FileThatShrinksDuringTheLoadFailsAndForgetsItsName) {
    constexpr std::size_t kSize = 6u << 20;
    const auto original = pattern(kSize);
    const std::string name = dir.write("shrinks.bin", original);
    fLoad(s(), p(), name);
    awaitNextChunk();
    loadChunksFor(s(), p(), std::chrono::nanoseconds(0));
    // The file is cut once the reader has filled its blocks and waits: a read under way while a
    // file is cut may come back with bytes of either length.
    const std::int64_t readAhead =
        static_cast<std::int64_t>(ReadAhead::kBlocks * ReadAhead::kBlockBytes) - s().LoadPos() +
        321;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (s().CurrentLoad->LoadSource->ready() < readAhead &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(s().CurrentLoad->LoadSource->ready(), readAhead);
    ASSERT_EQ(::truncate(name.c_str(), 15000), 0);
    tickToEnd();
    EXPECT_EQ(
        messages(),
        (std::vector<fake::ShownMessage>{
            {"ファイルのオープン失敗", "veldran",
             "ファイルを最後まで読めませんでした（読み込み中に短くなったか、読み取りに失敗しま"
             "した）\nファイル: " +
                 name}}));
    EXPECT_FALSE(s().Loading());
    EXPECT_FALSE(s().CurrentLoad);
    EXPECT_FALSE(p().loadTimer().isEnabled());
    // The buffer holds zeros where the file did not arrive: a save must not write them over
    // the file without a name chosen again, and the caption names no file.
    EXPECT_EQ(s().CurrentFile, "");
    EXPECT_EQ(p().window().caption(), "veldran");
    EXPECT_EQ(s().LastIndex(), static_cast<std::int64_t>(kSize - 1));
    const auto bytes = bufferBytes(s());
    // What arrived is the file's, in order, and then nothing did.
    const auto arrived = std::mismatch(bytes.begin(), bytes.end(), original.begin()).first;
    EXPECT_GE(arrived - bytes.begin(), 10321);
    EXPECT_LT(arrived - bytes.begin(), static_cast<std::ptrdiff_t>(kSize) - 10000);
    EXPECT_EQ(std::count(arrived, bytes.end(), 0), bytes.end() - arrived);
}

// The load's page faulter holds the buffer's pages: while it runs the buffer keeps its place and
// size, whoever asks, and the load ends before a new one re-creates it.
TEST_F(LoadTest, TheBufferIsNeitherResizedNorRecreatedWhileALoadWritesIntoIt) {
    constexpr std::size_t kSize = 9u << 20;
    const auto original = pattern(kSize);
    fLoad(s(), p(), dir.write("large.bin", original));
    ASSERT_TRUE(s().Loading());
    const std::uint8_t* const block = s().DataBuffer.data();
    EXPECT_FALSE(s().DataBuffer.resize(kSize * 3));
    EXPECT_FALSE(s().DataBuffer.resize(100));
    EXPECT_FALSE(s().DataBuffer.recreate(kSize));
    EXPECT_EQ(s().DataBuffer.data(), block);
    EXPECT_EQ(s().DataBuffer.size(), kSize);
    tickToEnd();
    EXPECT_TRUE(bufferBytes(s()) == original);
    EXPECT_TRUE(s().DataBuffer.resize(100)) << "free again once the load has ended";

    // A load ended part way lets go of the buffer too.
    fLoad(s(), p(), dir.write("again.bin", original));
    ASSERT_TRUE(s().Loading());
    Form_Unload(s(), p());
    EXPECT_TRUE(s().DataBuffer.resize(100));
}

TEST_F(LoadTest, EditAheadOfTheLoadBringsTheFileInFirst) {
    const auto bytes = pattern(45000);
    fLoad(s(), p(), dir.write("ahead.bin", bytes));
    DataChange(s(), 30000, 0xAA);  // not arrived yet
    EXPECT_EQ(s().UndoStack.newest(), (JournalEntry{30000, bytes[30000]}));
    EXPECT_EQ(s().ValueDelta, 0xAA - bytes[30000]);
    tickToEnd();
    auto expected = bytes;
    expected[30000] = 0xAA;
    EXPECT_EQ(bufferBytes(s()), expected);
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(p().statusBar().panelText(1), "Loading File... Done");
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    EXPECT_EQ(bufferBytes(s()), bytes);
    EXPECT_EQ(s().ValueDelta, 0);
}

// Commands that read bytes the load has not got to see the file's bytes, never the zeros of
// the new buffer: the file comes in up to what they read, in its order, before they read it.
TEST_F(LoadTest, CommandsReadingAheadOfTheLoadSeeTheFilesBytes) {
    auto bytes = pattern(95000);
    const std::string text = "needle";
    std::copy(text.begin(), text.end(), bytes.begin() + 90000);
    const std::string name = dir.write("ahead.bin", bytes);
    const auto loadAgain = [&] {
        fLoad(s(), p(), name);
        ASSERT_TRUE(s().Loading());
        ASSERT_EQ(s().LoadPos(), 321);
    };

    loadAgain();
    p().dialogs().inputAnswers.push_back(text);
    h.form.menuClick(MenuId::Find, find_item::kFind);
    EXPECT_TRUE(messages().empty()) << "found past LoadPos";
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 90000);

    // A byte pattern, forwards from the start and backwards from a byte the load has reached.
    loadAgain();
    clearMarkers(s());
    p().dialogs().inputAnswers.push_back("6E ?? 65 64");
    h.form.menuClick(MenuId::Find, find_item::kFindBytes);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 90000);
    loadAgain();
    placeMatch(s(), 50, 1);
    h.form.menuClick(MenuId::Find, find_item::kFindPrevious);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 90000);
    EXPECT_EQ(markerIndex(s(), s().Markers[1]), 90003);
    EXPECT_TRUE(messages().empty());

    loadAgain();
    placeMatch(s(), 60000, 4);
    h.form.menuClick(MenuId::Edit, edit_item::kCopyStock);
    const auto expected = CodePage932::instance().encode(
        CodePage932::instance().decode(std::span(bytes).subspan(60000, 4)));
    EXPECT_EQ(std::vector<std::uint8_t>(s().DataStock.begin(), s().DataStock.end()), expected);

    loadAgain();
    placeMatch(s(), 60000, 2);
    h.form.menuClick(MenuId::Edit, edit_item::kCopyClipboardHex);
    EXPECT_EQ(fake::hexBytes(p().clipboard().text().c_str()),
              std::vector<std::uint8_t>(bytes.begin() + 60000, bytes.begin() + 60002));

    loadAgain();
    p().slider().setValue(70000 / 16);
    h.form.surfaceMouseMove(0, 0, 3, 3);
    p().dialogs().inputAnswers.push_back("");  // cancelled: only the proposal is looked at
    h.form.surfaceMouseDown(kButtonRight, 0, 3, 3);
    EXPECT_EQ(p().dialogs().prompts.back().defaultAnswer, std::to_string(bytes[70000]));

    loadAgain();
    p().slider().setValue(0);
    p().slider().setValue(50000 / 16 - 19);  // byte 50000 at the start of the last whole row
    h.form.surfaceMouseMove(0, 0, 3, 16 * 19 + 3);
    EXPECT_EQ(p().statusBar().panelText(12), std::to_string(bytes[50000]));
    const auto shown = s().RowText;
    tickToEnd();
    EXPECT_EQ(bufferBytes(s()), bytes);
    GraphChange(s(), p());
    EXPECT_EQ(s().RowText, shown) << "the rows scrolled to were drawn from the file's bytes";
    EXPECT_TRUE(messages().empty());
}

// A command that must wait for much of the file to arrive first shows the busy pointer while
// it waits; one that finds its bytes there does not.
TEST_F(LoadTest, CommandsWaitingForMuchOfTheFileShowTheBusyPointer) {
    const std::size_t size = kBusyWorkBytes + 100000;
    std::vector<std::uint8_t> bytes(size, 'a');
    bytes[size - 2] = 'y';
    bytes[size - 1] = 'z';
    const std::string name = dir.write("large.bin", bytes);
    const auto busyAfter = [&](auto&& command) {
        fLoad(s(), p(), name);
        const int before = p().window().busyCalls;
        command();
        EXPECT_EQ(p().window().busyDepth, 0);
        return p().window().busyCalls - before;
    };
    // A copy of the last two bytes, which brings the whole file in.
    EXPECT_EQ(busyAfter([&] {
                  placeMatch(s(), static_cast<std::int64_t>(size) - 2, 2);
                  h.form.menuClick(MenuId::Edit, edit_item::kCopyStock);
              }),
              1);
    EXPECT_EQ(std::vector<std::uint8_t>(s().DataStock.begin(), s().DataStock.end()),
              (std::vector<std::uint8_t>{'y', 'z'}));
    // The same in hexadecimal, through the clipboard.
    EXPECT_EQ(busyAfter([&] {
                  placeMatch(s(), static_cast<std::int64_t>(size) - 2, 2);
                  h.form.menuClick(MenuId::Edit, edit_item::kCopyClipboardHex);
              }),
              1);
    EXPECT_EQ(p().clipboard().text(), "79 7A");
    // A hexadecimal paste of two bytes at the end.
    EXPECT_EQ(busyAfter([&] {
                  placeMatch(s(), static_cast<std::int64_t>(size) - 2, 1);
                  h.form.menuClick(MenuId::Edit, edit_item::kPasteClipboardHex);
              }),
              1);
    EXPECT_EQ(s().DataBuffer[size - 1], 'z');
    // A scroll to the last row.
    EXPECT_EQ(busyAfter([&] { p().slider().setValue(p().slider().max()); }), 1);
    EXPECT_EQ(s().DataBuffer[size - 1], 'z');
    // A copy of the first bytes, which have arrived.
    EXPECT_EQ(busyAfter([&] {
                  placeMatch(s(), 0, 2);
                  h.form.menuClick(MenuId::Edit, edit_item::kCopyStock);
              }),
              0);
    tickToEnd();
}

// A disk that answers each read after a pause.
class SlowSource final : public ByteSource {
public:
    explicit SlowSource(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
    std::int64_t read(std::uint8_t* destination, std::int64_t count) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return inner_->read(destination, count);
    }

private:
    std::unique_ptr<ByteSource> inner_;
};

// From a slow disk even a little of the file can keep a command waiting: the busy pointer
// comes once the wait is long enough to notice, and not for a short one.
TEST_F(LoadTest, AWaitForASlowDiskShowsTheBusyPointerOnceItLasts) {
    const auto bytes = pattern(400000);
    fLoad(s(), p(), dir.write("slow.bin", bytes));
    s().CurrentLoad->LoadSource =
        std::make_unique<SlowSource>(std::move(s().CurrentLoad->LoadSource));
    const struct {
        const char* what;
        std::int64_t chunks;  // how many chunks the copy waits for, 20 ms each
        int busyCalls;
    } cases[] = {{"one chunk", 1, 0}, {"thirty chunks", 30, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t last = s().LoadPos() + (c.chunks - 1) * kLoadChunkSize;
        const int before = p().window().busyCalls;
        placeMatch(s(), last - 1, 2);
        h.form.menuClick(MenuId::Edit, edit_item::kCopyStock);
        EXPECT_EQ(p().window().busyCalls - before, c.busyCalls);
        EXPECT_EQ(p().window().busyDepth, 0);
        EXPECT_EQ(std::vector<std::uint8_t>(s().DataStock.begin(), s().DataStock.end()),
                  std::vector<std::uint8_t>(bytes.begin() + last - 1, bytes.begin() + last + 1));
    }
    tickToEnd();
}

TEST_F(LoadTest, UndoAheadOfTheLoadBringsTheFileInFirst) {
    fLoad(s(), p(), dir.write("first.bin", pattern(45000)));
    tickToEnd();
    DataChange(s(), 40000, 0x11);  // journaled against the first file
    const auto second = pattern(45000, 3);
    fLoad(s(), p(), dir.write("second.bin", second));
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    EXPECT_EQ(s().RedoStack.newest(), (JournalEntry{40000, second[40000]}));
    tickToEnd();
    EXPECT_EQ(s().DataBuffer[40000], pattern(45000)[40000]);
    EXPECT_EQ(s().DataBuffer[39999], second[39999]);
}

}  // namespace
}  // namespace veldran
