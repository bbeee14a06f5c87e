// SPDX-License-Identifier: GPL-3.0-or-later

// Files of exactly 2^31 - 1, 2^31, 2^32 - 1, 2^32 and 2^32 + 1 bytes, sparse on disk, through the
// whole program: the load and its texts, the readout and an edit of the last byte, the save,
// a search, a go-to, a selection and its copy across each of 2^31 and 2^32, and the journal's
// entries there. Each holds its whole file in memory, so they run one at a time (the test list
// gives them a lock of their own) and are skipped where the machine cannot hold the file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/Markers.h"
#include "core/NumberText.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "files/MemoryNeed.h"
#include "platform/MemoryRoom.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

constexpr std::int64_t k31 = std::int64_t{1} << 31, k32 = std::int64_t{1} << 32;

// The text that marks boundary b, 2^31, 2^32 or the file's end: its bytes lie at b - 2 to b + 1,
// round the end of the file at its end.
std::string markFor(std::int64_t b) {
    return b == k31 ? "Eg31" : b == k32 ? "Eg32" : "EgEn";
}

// A maximised window keeps its 16 columns when the file loads.
struct EdgeSizesTest : fake::ProgramTest, ::testing::WithParamInterface<std::int64_t> {
    EdgeSizesTest() : ProgramTest({16, 20, /*maximized=*/true}) {}
    std::int64_t size = GetParam();
    std::string name;
    std::vector<std::int64_t> boundaries;  // 2^31 and 2^32 within the file, and its end

    void SetUp() override {
        // The file's bytes, the sanitizers' shadow of them, the program, and room for the tests
        // that run beside this one: a machine short of memory kills a process.
        const std::int64_t needed = size + size / 8 + (std::int64_t{5} << 29);
        // Should memory run out all the same, the kernel ends this test rather than a neighbour.
        std::ofstream("/proc/self/oom_score_adj") << 1000;
        const MemoryRoom room = memoryRoom();
        if (room.bytes < needed) {
            GTEST_SKIP() << "a file of " << sizeText(size, true) << " needs "
                         << sizeText(needed, true) << " of memory here, and "
                         << sizeText(room.bytes, false) << " is free";
        }
        struct statvfs disk {};
        if (::statvfs(dir.path().c_str(), &disk) != 0 ||
            static_cast<std::int64_t>(disk.f_bavail * disk.f_frsize) <
                size + (std::int64_t{1} << 30)) {
            GTEST_SKIP() << "a save of " << sizeText(size, true) << " needs as much free disk";
        }
        name = dir.write("edge.bin", "");
        ASSERT_EQ(::truncate(name.c_str(), size), 0);
        // One that is the last byte is the end's.
        for (const std::int64_t b : {k31, k32}) {
            if (b < size - 1) boundaries.push_back(b);
        }
        boundaries.push_back(size);
        for (const std::int64_t b : boundaries) {
            const std::string mark = markFor(b);
            for (std::int64_t i = 0; i < 4; ++i) poke((b - 2 + i) % size, mark[i]);
        }
    }
    void poke(std::int64_t at, char byte) const {
        const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, &byte, 1, at), 1);
        ::close(fd);
    }
    [[nodiscard]] char onDisk(std::int64_t at) const {
        char byte = 0;
        const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_EQ(::pread(fd, &byte, 1, at), 1);
        ::close(fd);
        return byte;
    }
    void menu(MenuId id, int item, const std::string& answer = {}) {
        if (!answer.empty()) p().dialogs().inputAnswers.push_back(answer);
        h.form.menuClick(id, item);
    }
    // The pointer over byte `at` of the rows shown.
    void pointAt(std::int64_t at, int button = 0) {
        const auto x = static_cast<float>(at % s().Cols) * 8 + 3;
        const std::int64_t row = at / s().Cols - s().TopRow;
        const auto y = static_cast<float>(row) * 16 + 5;
        h.form.surfaceMouseMove(0, 0, x, y);
        if (button != 0) h.form.surfaceMouseDown(button, 0, x, y);
    }
    [[nodiscard]] std::int64_t cursor() { return markerIndex(s(), s().Markers[0]); }
};

TEST_P(EdgeSizesTest, LoadReadEditSaveSearchGoToAndCopyAtTheEdges) {
    const std::int64_t last = size - 1;
    // The bytes the test wrote or the program must write, by index; every other byte is 0.
    std::map<std::int64_t, char> model;
    for (const std::int64_t b : boundaries) {
        for (std::int64_t i = 0; i < 4; ++i) model[(b - 2 + i) % size] = markFor(b)[i];
    }
    fLoad(s(), p(), name);
    while (s().Loading()) loadChunksFor(s(), p(), std::chrono::seconds(1));
    ASSERT_TRUE(messages().empty());
    ASSERT_EQ(s().LastIndex(), last);
    ASSERT_EQ(s().Cols, 16);
    // Each chunk's text counts in 64 bits: the last one names its first byte, past 2^31 too.
    std::int64_t lastChunk = 16 * 20 + 1;
    while (last >= lastChunk + 9999) lastChunk += 10000;
    const auto& texts = p().statusBar().at(1).history;
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2],
              "Loading File... " + std::to_string(lastChunk) + "/" + std::to_string(last));
    EXPECT_EQ(texts.back(), "Loading File... Done");

    for (const std::int64_t b : boundaries) {
        SCOPED_TRACE(b);
        const std::string mark = markFor(b);
        // A go-to either side of the boundary: a row out of view comes to the middle, or as
        // near it as the slider's end lets it.
        for (const std::int64_t at : {b - 2, b - 1, std::min(b, last)}) {
            const std::int64_t row = at / 16;
            const bool shown = row >= s().TopRow && row <= s().TopRow + 20;
            const std::int64_t top = shown ? s().TopRow : std::min(row - 10, p().slider().max());
            const std::int64_t from = s().Markers[0].Active ? cursor() : 0;
            menu(MenuId::Find, find_item::kGoToAddress,
                 "&H" + upperHex(static_cast<std::uint64_t>(at)));
            // The prompt proposed where the cursor stood, in all its digits.
            EXPECT_EQ(p().dialogs().prompts.back().defaultAnswer,
                      "&H" + upperHex(static_cast<std::uint64_t>(from)));
            EXPECT_EQ(cursor(), at);
            EXPECT_EQ(s().TopRow, top);
            EXPECT_EQ(p().statusBar().panelText(9), upperHex(static_cast<std::uint64_t>(at)));
        }
        // The mark found across it from the start, round the end where the file ends there, and
        // its selection copied: the bytes of it that exist, in order.
        s().Markers[0].Active = false;
        menu(MenuId::Find, find_item::kFind, mark);
        ASSERT_TRUE(messages().empty());
        EXPECT_EQ(cursor(), b - 2);
        EXPECT_EQ(markerIndex(s(), s().Markers[1]), b + 1);
        menu(MenuId::Edit, edit_item::kCopyStock);
        const std::string copied(s().DataStock.begin(), s().DataStock.end());
        EXPECT_EQ(copied, b == size ? mark.substr(0, 2) : mark);
        // Pasted one byte on, across the boundary: a journal entry at each index, undone and
        // redone there.
        const std::int64_t at = b - 1;
        placeMatch(s(), at, 1);
        menu(MenuId::Edit, edit_item::kPasteStock);
        const std::int64_t written = std::min<std::int64_t>(std::ssize(copied), size - at);
        const std::vector<JournalEntry> undo = fake::journalEntries(s().UndoStack);
        ASSERT_GE(std::ssize(undo), written);
        for (std::int64_t i = 0; i < written; ++i) {
            const JournalEntry& e = undo[undo.size() - static_cast<std::size_t>(written - i)];
            EXPECT_EQ(e.Address, at + i);
            EXPECT_EQ(e.Value, static_cast<std::uint8_t>(model[at + i]));
            model[at + i] = copied[static_cast<std::size_t>(i)];
        }
        const std::int64_t top = at + written - 1;
        menu(MenuId::Edit, edit_item::kUndo);
        EXPECT_EQ(s().RedoStack.newest(),
                  (JournalEntry{top, static_cast<std::uint8_t>(model[top])}));
        menu(MenuId::Edit, edit_item::kRedo);
        EXPECT_EQ(s().UndoStack.newest().Address, top);
    }

    // The last byte: on the last row the slider reaches, read out, and written through the
    // entry dialog.
    p().slider().setValue(p().slider().max());
    EXPECT_EQ(s().TopRow, last / 16 - 20 + 1);
    pointAt(last);
    const auto lastByte = static_cast<unsigned char>(model[last]);
    EXPECT_EQ(p().statusBar().panelText(9), upperHex(static_cast<std::uint64_t>(last)));
    EXPECT_EQ(p().statusBar().panelText(12), std::to_string(lastByte));
    p().dialogs().inputAnswers.push_back("90");  // 'Z'
    pointAt(last, kButtonRight);
    EXPECT_EQ(p().dialogs().prompts.back().defaultAnswer, std::to_string(lastByte));
    EXPECT_EQ(s().UndoStack.newest(), (JournalEntry{last, lastByte}));
    model[last] = 'Z';

    // The save puts exactly the edits on disk.
    menu(MenuId::File, file_item::kSave);
    ASSERT_TRUE(messages().empty());
    EXPECT_EQ(std::filesystem::file_size(name), static_cast<std::uintmax_t>(size));
    model[size / 3] = 0;
    for (const auto& [at, byte] : model) {
        EXPECT_EQ(static_cast<char>(s().DataBuffer[static_cast<std::size_t>(at)]), byte) << at;
        EXPECT_EQ(onDisk(at), byte) << at;
    }
}

std::string sizeName(const ::testing::TestParamInfo<std::int64_t>& param) {
    const std::int64_t b = param.param >= k32 - 1 ? k32 : k31;
    const std::string name = b == k32 ? "FourGiB" : "TwoGiB";
    return param.param < b ? name + "LessOne" : param.param > b ? name + "AndOne" : name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, EdgeSizesTest,
                         ::testing::Values(k31 - 1, k31, k32 - 1, k32, k32 + 1), sizeName);

}  // namespace
}  // namespace veldran
