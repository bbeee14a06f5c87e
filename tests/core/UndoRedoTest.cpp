// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/UndoRedo.h"

#include <gtest/gtest.h>

#include "core/DataChange.h"
#include "fake/TestState.h"

namespace veldran {
namespace {

using fake::makeZeroState;

struct UndoRedoTest : ::testing::Test {};

TEST_F(UndoRedoTest, UndoThenRedoOneChange) {
    EditorState s = makeZeroState(16);
    DataChange(s, 5, 0x41);
    EXPECT_TRUE(undoOnce(s));
    EXPECT_EQ(s.DataBuffer[5], 0x00);
    EXPECT_EQ(s.ValueDelta, 0);
    EXPECT_TRUE(s.UndoStack.isEmpty());
    EXPECT_EQ(fake::journalEntries(s.RedoStack), (std::vector<JournalEntry>{{5, 0x41}}));
    EXPECT_TRUE(redoOnce(s));
    EXPECT_EQ(s.DataBuffer[5], 0x41);
    EXPECT_EQ(s.ValueDelta, 65);
    EXPECT_EQ(fake::journalEntries(s.UndoStack), (std::vector<JournalEntry>{{5, 0x00}}));
    EXPECT_TRUE(s.RedoStack.isEmpty());
}

TEST_F(UndoRedoTest, RedoReturnsValuesInReverseOrderOfTheUndos) {
    EditorState s = makeZeroState(16);
    DataChange(s, 5, 0x41);
    DataChange(s, 5, 0x42);
    (void)undoOnce(s);
    (void)undoOnce(s);
    EXPECT_EQ(s.DataBuffer[5], 0x00);
    (void)redoOnce(s);
    EXPECT_EQ(s.DataBuffer[5], 0x41);
    (void)redoOnce(s);
    EXPECT_EQ(s.DataBuffer[5], 0x42);
    EXPECT_EQ(s.ValueDelta, 0x42);
}

TEST_F(UndoRedoTest, DepthZeroKeepsOneEntry) {
    EditorState s = makeZeroState(16, 16, 20, /*maxUndo=*/0);
    DataChange(s, 1, 1);
    DataChange(s, 2, 2);
    EXPECT_EQ(fake::journalEntries(s.UndoStack), (std::vector<JournalEntry>{{2, 0}}));
    EXPECT_TRUE(undoOnce(s));
    EXPECT_FALSE(undoOnce(s));
    EXPECT_EQ(s.DataBuffer[1], 1);  // its entry was dropped
    EXPECT_EQ(s.DataBuffer[2], 0);
}

TEST_F(UndoRedoTest, EmptyJournalsChangeNothing) {
    EditorState s = fake::makeState({1, 2, 3});
    EXPECT_FALSE(undoOnce(s));
    EXPECT_FALSE(redoOnce(s));
    EXPECT_EQ(fake::bufferBytes(s), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(s.ValueDelta, 0);
}

TEST_F(UndoRedoTest, NewEditsKeepTheRedoJournal) {
    EditorState s = makeZeroState(16);
    DataChange(s, 3, 7);
    (void)undoOnce(s);
    DataChange(s, 3, 9);
    (void)redoOnce(s);  // writes the remembered 7 over the 9
    EXPECT_EQ(s.DataBuffer[3], 7);
    EXPECT_EQ(s.ValueDelta, 7);
    EXPECT_EQ(fake::journalEntries(s.UndoStack), (std::vector<JournalEntry>{{3, 0}, {3, 9}}));
}

TEST_F(UndoRedoTest, FullRedoJournalDropsItsOldestEntry) {
    // Depth 2: three changes undone fill the redo journal; one more change undone overflows it.
    EditorState s = makeZeroState(16, 16, 20, /*maxUndo=*/2);
    for (int a = 0; a < 3; ++a) DataChange(s, a, static_cast<std::uint8_t>(10 + a));
    for (int i = 0; i < 3; ++i) (void)undoOnce(s);
    ASSERT_TRUE(s.RedoStack.isFull());
    DataChange(s, 9, 99);
    (void)undoOnce(s);
    EXPECT_EQ(fake::journalEntries(s.RedoStack),
              (std::vector<JournalEntry>{{1, 11}, {0, 10}, {9, 99}}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(redoOnce(s));
    EXPECT_FALSE(redoOnce(s));
    EXPECT_EQ(s.DataBuffer[9], 99);
    EXPECT_EQ(s.DataBuffer[0], 10);
    EXPECT_EQ(s.DataBuffer[1], 11);
    EXPECT_EQ(s.DataBuffer[2], 0);  // its redo entry was the oldest
}

TEST_F(UndoRedoTest, EntriesPastTheEndAreDroppedNotWritten) {
    EditorState s = makeZeroState(100);
    DataChange(s, 10, 1);
    DataChange(s, 90, 2);
    DataChange(s, 95, 3);
    (void)s.DataBuffer.resize(50);  // as after loading a shorter file
    EXPECT_TRUE(undoOnce(s));       // 95 and 90 are gone; byte 10 is undone
    EXPECT_EQ(s.DataBuffer[10], 0);
    EXPECT_TRUE(s.UndoStack.isEmpty());
    EXPECT_EQ(fake::journalEntries(s.RedoStack), (std::vector<JournalEntry>{{10, 1}}));
    EXPECT_FALSE(undoOnce(s));

    (void)s.DataBuffer.resize(5);
    EXPECT_FALSE(redoOnce(s));  // the one entry is past the end now
    EXPECT_TRUE(s.RedoStack.isEmpty());
}

TEST(JournalSetUpTest, NegativeDepthFallsBackToTheDefault) {
    for (auto [maxUndo, capacity] :
         {std::pair{-1, 50}, std::pair{-7, 50}, std::pair{0, 0}, std::pair{5, 5}}) {
        EditorState s;
        s.MaxUndo = maxUndo;
        setUpJournals(s);
        EXPECT_EQ(s.UndoStack.Capacity(), capacity);
        EXPECT_EQ(s.RedoStack.Capacity(), capacity);
        EXPECT_EQ(s.UndoStack.Top(), -1);
    }
}

TEST(JournalSetUpTest, HugeDepthCostsNothingUntilUsed) {
    EditorState s = makeZeroState(4, 16, 20, 2'000'000'000);
    EXPECT_EQ(s.UndoStack.Capacity(), 2'000'000'000);
    for (int i = 0; i < 1000; ++i) DataChange(s, i % 4, static_cast<std::uint8_t>(i));
    EXPECT_EQ(s.UndoStack.Top(), 999);
    EXPECT_EQ(s.UndoStack.entry(0), (JournalEntry{0, 0}));
}

}  // namespace
}  // namespace veldran
