#include "core/DataChange.h"

#include <gtest/gtest.h>

#include "fake/TestState.h"

namespace veldran {
namespace {

using fake::makeZeroState;

TEST(DataChangeTest, FullJournalDropsItsOldestEntry) {
    EditorState s = makeZeroState(32, 16, 20, /*maxUndo=*/2);
    for (std::int32_t a : {10, 11, 12, 13}) DataChange(s, a, static_cast<std::uint8_t>(a));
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
    for (std::int32_t a = 0; a <= s.LastIndex; ++a) DataChange(s, a, 0xFF);
    EXPECT_EQ(s.ValueDelta, std::int64_t{255} << 23);
}

}  // namespace
}  // namespace veldran
