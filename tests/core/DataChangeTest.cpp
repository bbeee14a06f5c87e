// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/DataChange.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "fake/TestState.h"

namespace veldran {
namespace {

using fake::makeZeroState;

TEST(DataChangeTest, FullJournalDropsItsOldestEntry) {
    EditorState s = makeZeroState(32, 16, 20, /*maxUndo=*/2);
    for (std::int64_t a : {10, 11, 12, 13}) DataChange(s, a, static_cast<std::uint8_t>(a));
    EXPECT_EQ(s.UndoStack.Top(), 2);
    EXPECT_EQ(fake::journalEntries(s.UndoStack),
              (std::vector<JournalEntry>{{11, 0}, {12, 0}, {13, 0}}));
    EXPECT_TRUE(s.RedoStack.isEmpty());
}

TEST(DataChangeTest, ValueDeltaFollowsEveryChange) {
    EditorState s = fake::makeState({0x41, 0x00});
    DataChange(s, 0, 0x40);
    EXPECT_EQ(s.ValueDelta, -1);
    DataChange(s, 0, 0x41);
    EXPECT_EQ(s.ValueDelta, 0);
    DataChange(s, 1, 0xFF);
    EXPECT_EQ(s.ValueDelta, 255);
    EXPECT_EQ(fake::bufferBytes(s), (std::vector<std::uint8_t>{0x41, 0xFF}));
    EXPECT_EQ(fake::journalEntries(s.UndoStack),
              (std::vector<JournalEntry>{{0, 0x41}, {0, 0x40}, {1, 0x00}}));
}

TEST(DataChangeTest, WritingTheSameValueIsJournaledAndLeavesTheTotal) {
    EditorState s = fake::makeState({0x41});
    DataChange(s, 0, 0x41);
    EXPECT_EQ(s.UndoStack.Top(), 0);
    EXPECT_EQ(s.UndoStack.newest(), (JournalEntry{0, 0x41}));
    EXPECT_EQ(s.ValueDelta, 0);
}

TEST(DataChangeTest, IndexOutsideTheBufferChangesNothing) {
    EditorState s = fake::makeState({1, 2, 3});
    DataChange(s, 3, 9);
    DataChange(s, -1, 9);
    EXPECT_EQ(fake::bufferBytes(s), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(s.UndoStack.isEmpty());
    EXPECT_EQ(s.ValueDelta, 0);
}

TEST(DataChangeTest, TotalBeyondThirtyTwoBitsStaysExact) {
    // 2^23 bytes raised by 255 each move the total past what a 32-bit value holds.
    EditorState s = makeZeroState(std::size_t{1} << 23, 16, 20, 0);
    for (std::int64_t a = 0; a <= s.LastIndex(); ++a) DataChange(s, a, 0xFF);
    EXPECT_EQ(s.ValueDelta, std::int64_t{255} << 23);
}

// A run of bytes against the same bytes written one DataChange at a time: the buffer, the value
// total and both journals must come out the same, for runs shorter and longer than the journal,
// onto a journal already part full or full, and runs cut at the end of the buffer; and the
// same run written in pieces, each told how many changes come after it.
TEST(DataChangeTest, RunLeavesWhatOneChangePerByteLeaves) {
    struct Case {
        std::size_t size;
        std::int32_t maxUndo;
        int earlierEdits;  // single changes made before the run
        std::int64_t first;
        std::size_t length;
    };
    const Case cases[] = {
        {64, 50, 0, 0, 10},        {64, 50, 20, 5, 10},
        {64, 5, 3, 10, 4},         {64, 5, 3, 10, 6},
        {64, 5, 3, 10, 7},         {64, 5, 9, 0, 40},
        {64, 0, 2, 3, 1},          {64, 0, 2, 3, 9},
        {64, 10, 4, 60, 10},       {64, 10, 4, 63, 1},
        {64, 10, 4, 64, 3},        {64, 10, 4, -1, 3},
        {4096, 100, 150, 7, 4000}, {4096, 100000, 30, 0, 4096},
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "size " << c.size << ", MaxUndo " << c.maxUndo << ", " << c.earlierEdits
                     << " earlier edits, run of " << c.length << " from " << c.first);
        std::vector<std::uint8_t> bytes(c.size);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        EditorState run = fake::makeState(bytes, 16, 20, c.maxUndo);
        EditorState pieces = fake::makeState(bytes, 16, 20, c.maxUndo);
        EditorState each = fake::makeState(bytes, 16, 20, c.maxUndo);
        for (int e = 0; e < c.earlierEdits; ++e) {
            const auto a = static_cast<std::int64_t>(random() % c.size);
            const auto v = static_cast<std::uint8_t>(random());
            DataChange(run, a, v);
            DataChange(pieces, a, v);
            DataChange(each, a, v);
        }
        std::vector<std::uint8_t> pasted(c.length);
        for (auto& b : pasted) b = static_cast<std::uint8_t>(random());

        const std::size_t written = changeBytes(run, c.first, pasted);
        // The same run as three pieces, each told how many changes follow it.
        const std::size_t cut1 = written / 3, cut2 = written - written / 4;
        const std::span<const std::uint8_t> all(pasted.data(), written);
        std::size_t piecesWritten = changeBytes(pieces, c.first, all.first(cut1), written - cut1);
        piecesWritten += changeBytes(pieces, c.first + static_cast<std::int64_t>(cut1),
                                     all.subspan(cut1, cut2 - cut1), written - cut2);
        piecesWritten +=
            changeBytes(pieces, c.first + static_cast<std::int64_t>(cut2), all.subspan(cut2));
        std::size_t expected = 0;
        for (std::size_t i = 0; i < c.length; ++i) {
            const std::int64_t a = c.first + static_cast<std::int64_t>(i);
            if (a < 0 || a > each.LastIndex()) break;
            DataChange(each, a, pasted[i]);
            ++expected;
        }
        EXPECT_EQ(written, expected);
        EXPECT_EQ(fake::bufferBytes(run), fake::bufferBytes(each));
        EXPECT_EQ(run.ValueDelta, each.ValueDelta);
        EXPECT_EQ(fake::journalEntries(run.UndoStack), fake::journalEntries(each.UndoStack));
        EXPECT_EQ(fake::journalEntries(run.RedoStack), fake::journalEntries(each.RedoStack));
        EXPECT_EQ(piecesWritten, expected);
        EXPECT_EQ(fake::bufferBytes(pieces), fake::bufferBytes(each));
        EXPECT_EQ(pieces.ValueDelta, each.ValueDelta);
        EXPECT_EQ(fake::journalEntries(pieces.UndoStack), fake::journalEntries(each.UndoStack));
    }
}

TEST(DataChangeTest, RunTotalBeyondThirtyTwoBitsStaysExact) {
    // 2^25 bytes of 0xFF over zeros: the partial sums must not wrap.
    EditorState s = makeZeroState(std::size_t{1} << 25, 16, 20, 50);
    const std::vector<std::uint8_t> ones(std::size_t{1} << 25, 0xFF);
    EXPECT_EQ(changeBytes(s, 0, ones), ones.size());
    EXPECT_EQ(s.ValueDelta, std::int64_t{255} << 25);
    EXPECT_EQ(s.UndoStack.Top(), 50);
}

}  // namespace
}  // namespace veldran
