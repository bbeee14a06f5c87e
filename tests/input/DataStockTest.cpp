// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/DataStock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <iterator>
#include <random>
#include <string>

#include "core/DataChange.h"
#include "core/Markers.h"
#include "fake/AddressSpace.h"
#include "fake/Harness.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "files/FileLoading.h"
#include "platform/CodePage932.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

struct DataStockTest : fake::ProgramTest {
    void edit(int item) { h.form.menuClick(MenuId::Edit, item); }
    void setBytes(std::int64_t at, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) s().DataBuffer[at + i] = bytes[i];
    }
    std::vector<std::uint8_t> stock() { return {s().DataStock.begin(), s().DataStock.end()}; }
    std::vector<std::uint8_t> bytes(std::int64_t at, std::size_t count) {
        const auto all = fake::bufferBytes(s());
        return {all.begin() + at, all.begin() + at + static_cast<std::ptrdiff_t>(count)};
    }
    // Marker 0 on a0, marker 1 on a1.
    void select(std::int64_t a0, std::int64_t a1) {
        placeMatch(s(), a1, 1);
        s().Markers[1] = s().Markers[0];
        s().Markers[1].Color = kSelectionEndColour;
        placeMatch(s(), a0, 1);
        s().Markers[1].Active = true;
    }
};

TEST_F(DataStockTest, CopyToTheStockThenPasteElsewhere) {
    setBytes(10, {0x41, 0x42, 0x43, 0x44});
    select(13, 10);
    edit(edit_item::kCopyStock);
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{0x41, 0x42, 0x43, 0x44}));
    EXPECT_FALSE(s().Markers[1].Active);
    placeMatch(s(), 100, 1);
    edit(edit_item::kPasteStock);
    EXPECT_EQ(bytes(100, 4), (std::vector<std::uint8_t>{0x41, 0x42, 0x43, 0x44}));
    EXPECT_EQ(s().UndoStack.Top(), 3);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 100);  // neither marker moves

    // A second copy finds no selection end and leaves the stock alone.
    setBytes(10, {0x50});
    edit(edit_item::kCopyStock);
    EXPECT_EQ(s().DataStock.size(), 4u);
}

// A later copy holds exactly its own bytes, shorter or longer than what the stock held.
TEST_F(DataStockTest, EachCopyReplacesTheStockWhole) {
    setBytes(10, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46});
    setBytes(40, {0x61, 0x62});
    setBytes(60, {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37});
    const struct {
        std::int64_t from, to;
        std::vector<std::uint8_t> held;
    } copies[] = {
        {10, 15, {0x41, 0x42, 0x43, 0x44, 0x45, 0x46}},
        {40, 41, {0x61, 0x62}},
        {60, 67, {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37}},
        {11, 12, {0x42, 0x43}},
    };
    for (const auto& c : copies) {
        select(c.from, c.to);
        edit(edit_item::kCopyStock);
        EXPECT_EQ(stock(), c.held);
        placeMatch(s(), 200, 1);
        edit(edit_item::kPasteStock);
        EXPECT_EQ(bytes(200, c.held.size()), c.held);
    }
}

// The stock keeps no more than what the last copy needs: a short copy after a long one does
// not keep the long one's block.
TEST_F(DataStockTest, AShortCopyAfterALongOneKeepsOnlyItsOwnBytes) {
    const std::int64_t last = s().LastIndex();
    select(0, last);
    edit(edit_item::kCopyStock);
    ASSERT_EQ(std::ssize(s().DataStock), last + 1);
    setBytes(20, {0x41, 0x42});
    select(20, 21);
    edit(edit_item::kCopyStock);
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{0x41, 0x42}));
    EXPECT_LE(s().DataStock.capacity(), 2u);
}

TEST_F(DataStockTest, PasteStopsAtTheLastByte) {
    s().DataStock = {'1', '2', '3', '4', '5'};
    placeMatch(s(), s().LastIndex() - 1, 1);
    edit(edit_item::kPasteStock);
    EXPECT_EQ(bytes(s().LastIndex() - 1, 2), (std::vector<std::uint8_t>{'1', '2'}));
    EXPECT_EQ(s().UndoStack.Top(), 1);
}

TEST_F(DataStockTest, NothingToPasteOrNowhereToPasteWritesNothing) {
    placeMatch(s(), 3, 1);
    edit(edit_item::kPasteStock);  // nothing copied yet
    h.platform.clipboard().setText("");
    edit(edit_item::kPasteClipboard);
    s().DataStock = {'A'};
    s().Markers[0].Active = false;
    edit(edit_item::kPasteStock);
    EXPECT_TRUE(s().UndoStack.isEmpty());
}

TEST_F(DataStockTest, RoundTripsThroughTextAsTheCodePageAllows) {
    struct Case {
        std::vector<std::uint8_t> copied, pasted;
    };
    const Case cases[] = {
        {{0x82, 0xA0}, {0x82, 0xA0}},
        {{0x00, 0x0D, 0x0A, 0x7F}, {0x00, 0x0D, 0x0A, 0x7F}},
        {{0xB1, 0xDF}, {0xB1, 0xDF}},
        {{0x41, 0x82}, {0x41, 0x81, 0x45}},  // a lone lead byte comes back as the substitute
    };
    for (const Case& c : cases) {
        for (int copyItem : {edit_item::kCopyStock, edit_item::kCopyClipboard}) {
            setBytes(20, c.copied);
            select(20, 20 + static_cast<std::int64_t>(c.copied.size()) - 1);
            edit(copyItem);
            setBytes(200, std::vector<std::uint8_t>(4, 0xEE));
            placeMatch(s(), 200, 1);
            edit(copyItem == edit_item::kCopyStock ? edit_item::kPasteStock
                                                   : edit_item::kPasteClipboard);
            EXPECT_EQ(bytes(200, c.pasted.size()), c.pasted) << "item " << copyItem;
        }
    }
}

TEST_F(DataStockTest, TheTwoStoresAreSeparate) {
    h.platform.clipboard().setText("clip");
    setBytes(0, {'s', 't'});
    select(0, 1);
    edit(edit_item::kCopyStock);
    EXPECT_EQ(h.platform.clipboard().text(), "clip");
    setBytes(0, {'c', 'b'});
    select(0, 1);
    edit(edit_item::kCopyClipboard);
    EXPECT_EQ(h.platform.clipboard().text(), "cb");
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{'s', 't'}));
}

TEST_F(DataStockTest, ClipboardTextIsWrittenAsShiftJis) {
    h.platform.clipboard().setText("日本\xC3\xA9");  // é is not in the code page
    placeMatch(s(), 30, 1);
    edit(edit_item::kPasteClipboard);
    EXPECT_EQ(bytes(30, 5), (std::vector<std::uint8_t>{0x93, 0xFA, 0x96, 0x7B, 0x3F}));
}

TEST_F(DataStockTest, TheStockSurvivesALoad) {
    setBytes(0, {'o', 'l', 'd'});
    select(0, 2);
    edit(edit_item::kCopyStock);
    fLoad(s(), h.platform, dir.write("new.bin", std::string(100, 'n')));
    while (h.platform.loadTimer().isEnabled()) h.form.loadTimerTick();
    placeMatch(s(), 50, 1);
    edit(edit_item::kPasteStock);
    EXPECT_EQ(bytes(49, 5), (std::vector<std::uint8_t>{'n', 'o', 'l', 'd', 'n'}));
}

TEST_F(DataStockTest, SelectionReachingPastTheEndIsCut) {
    const std::int64_t last = s().LastIndex();
    setBytes(last - 1, {'y', 'z'});
    select(last - 1, last + 2);  // as a match that wrapped leaves it
    edit(edit_item::kCopyStock);
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{'y', 'z'}));
    s().DataStock = {'k'};
    select(last + 5, last + 9);  // wholly past the end: nothing is copied
    edit(edit_item::kCopyStock);
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{'k'}));
    EXPECT_FALSE(s().Markers[1].Active);
}

// A copy and paste of a long selection of every kind of byte, through either store, against
// the text's bytes written one DataChange at a time: the buffer, the total and the journals come
// out the same, for selections longer than a piece of the conversion and than the journal,
// pasted over themselves, and cut at the end of the buffer (also between the two bytes of a
// character).
TEST_F(DataStockTest, LongCopyAndPasteLeaveWhatOneChangePerByteLeaves) {
    std::mt19937 random(19);
    const std::vector<std::uint8_t> pieces[] = {{'a', 'b'},
                                                {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9',
                                                 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'},
                                                {0x93, 0xFA, 0x96, 0x7B},  // 日本
                                                {0xB1, 0xB2},              // ｱｲ
                                                {0x82, 0x20},  // a lead byte that nothing follows
                                                {0x80},
                                                {0xA0},
                                                {0xFD},        // bytes the code page leaves out
                                                {0xFA, 0x40},  // a character with a second code
                                                {0x81, 0x45},
                                                {0x00, 0x0D, 0x0A}};
    std::vector<std::uint8_t> source;
    while (source.size() < 150'000) {
        if (random() % 4 == 0) {
            source.push_back(static_cast<std::uint8_t>(random()));
        } else {
            const auto& piece = pieces[random() % std::size(pieces)];
            source.insert(source.end(), piece.begin(), piece.end());
        }
    }
    const CodePage932& codePage = CodePage932::instance();
    const std::vector<std::uint8_t> text = codePage.encode(codePage.decode(source));

    struct Case {
        std::int32_t maxUndo;
        std::size_t size;
        std::int64_t cursor;
    };
    const Case cases[] = {
        {50, 400'000, 160'000},
        {0, 400'000, 200'000},
        {100'000, 400'000, 150'001},
        {50, 400'000, 3},
        {7, text.size() + 150'003, 150'003},
        {50, 200'000, 150'000},
        {50, 150'000 + text.size() - 99, 150'000},
    };
    for (const bool clipboard : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << (clipboard ? "clipboard" : "stock") << ", MaxUndo " << c.maxUndo
                         << ", buffer " << c.size << ", cursor " << c.cursor);
            std::vector<std::uint8_t> bytes(c.size);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            std::copy(source.begin(), source.end(), bytes.begin());
            EditorState pasted = fake::makeState(bytes, 16, 20, c.maxUndo);
            EditorState each = fake::makeState(bytes, 16, 20, c.maxUndo);
            for (int e = 0; e < 30; ++e) {
                const auto a =
                    static_cast<std::int64_t>(source.size() + random() % (c.size - source.size()));
                DataChange(pasted, a, 0x11);
                DataChange(each, a, 0x11);
            }
            placeMatch(pasted, 0, std::ssize(source));
            std::swap(pasted.Markers[0], pasted.Markers[1]);
            if (clipboard) {
                copyToClipboard(pasted, p());
            } else {
                copyToStock(pasted, p());
            }
            placeMatch(pasted, c.cursor, 1);
            if (clipboard) {
                pasteFromClipboard(pasted, p());
            } else {
                pasteFromStock(pasted, p());
            }
            for (std::size_t i = 0; i < text.size(); ++i) {
                const std::int64_t a = c.cursor + static_cast<std::int64_t>(i);
                if (a > each.LastIndex()) break;
                DataChange(each, a, text[i]);
            }
            EXPECT_TRUE(fake::bufferBytes(pasted) == fake::bufferBytes(each));
            EXPECT_EQ(pasted.ValueDelta, each.ValueDelta);
            EXPECT_EQ(fake::journalEntries(pasted.UndoStack), fake::journalEntries(each.UndoStack));
            EXPECT_TRUE(pasted.RedoStack.isEmpty());
        }
    }
}

// A selection large enough to be converted in pieces side by side gives the stock and the
// clipboard text that one conversion of the whole gives.
TEST_F(DataStockTest, ALargeCopyGivesWhatTheWholeConvertsTo) {
    constexpr std::size_t kSize = std::size_t{17} << 20;
    std::vector<std::uint8_t> bytes(kSize);
    std::mt19937 random(40);
    for (std::size_t i = 0; i < kSize; ++i) {
        // Random bytes, and stretches of lead bytes only, where a cut has to move on.
        bytes[i] = (i >> 16) % 3 == 1 ? static_cast<std::uint8_t>(0x81 + random() % 0x1F)
                                      : static_cast<std::uint8_t>(random());
    }
    const CodePage932& codePage = CodePage932::instance();
    const std::u16string text = codePage.decode(bytes);
    const std::vector<std::uint8_t> back = codePage.encode(text);
    EditorState state = fake::makeState(bytes, 16, 20, 50);
    placeMatch(state, 0, static_cast<std::int64_t>(kSize));
    copyToStock(state, p());
    EXPECT_TRUE(
        std::equal(state.DataStock.begin(), state.DataStock.end(), back.begin(), back.end()));
    placeMatch(state, 0, static_cast<std::int64_t>(kSize));
    copyToClipboard(state, p());
    bool same = false;
    h.platform.clipboard().readText([&](std::u16string_view copied) { same = copied == text; });
    EXPECT_TRUE(same);
}

// A clipboard text longer than one round of the paste's encoding (16 Mi units) writes what a
// paste of it in one piece writes: its bytes, the value total, and the journal's last entries,
// where the buffer ends in the first round, in the second, or past the text, and with a
// journal long enough that the last round takes the rest whole.
TEST_F(DataStockTest, AClipboardPasteOfManyRoundsWritesWhatOneWrites) {
    const std::u16string pieces[] = {u"aBc", u"日本", u"\uFF71", u"\U0001F600", u"\u00E9", u"\r\n"};
    std::u16string text;
    std::mt19937 random(16);
    constexpr std::size_t kRound = std::size_t{16} << 20;
    while (text.size() < kRound - 10) text += pieces[random() % 3];
    // A surrogate pair across the first round's end, which must stay one character.
    text.resize(kRound - 1, u'a');
    text += u"\U0001F600";
    while (text.size() < kRound + 300'000) text += pieces[random() % std::size(pieces)];
    const CodePage932& codePage = CodePage932::instance();
    const std::vector<std::uint8_t> textBytes = codePage.encode(text);
    h.platform.clipboard().writeText(text.size(), [&](std::span<char16_t> out) {
        std::copy(text.begin(), text.end(), out.begin());
        return text.size();
    });
    struct Case {
        const char* name;
        std::size_t size;
        std::int32_t maxUndo;
    };
    const Case cases[] = {
        {"room past the text", textBytes.size() + 1000, 50},
        {"room ends in the first round", std::size_t{10} << 20, 50},
        {"room ends in the second round", textBytes.size() - 1000, 7},
        {"a journal longer than half the rest", textBytes.size() + 10, 200'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> before(c.size);
        for (std::size_t i = 0; i < before.size(); ++i)
            before[i] = static_cast<std::uint8_t>(i * 131 % 251);
        EditorState state = fake::makeState(before, 16, 20, c.maxUndo);
        placeMatch(state, 0, 1);
        pasteFromClipboard(state, p());

        const std::size_t n = std::min(c.size, textBytes.size());
        std::vector<std::uint8_t> after = before;
        std::copy_n(textBytes.begin(), n, after.begin());
        EXPECT_TRUE(fake::bufferBytes(state) == after);
        std::int64_t moved = 0;
        for (std::size_t i = 0; i < n; ++i) moved += std::int64_t{after[i]} - before[i];
        EXPECT_EQ(state.ValueDelta, moved);
        std::vector<JournalEntry> journal;
        for (std::size_t i = n - std::min<std::size_t>(n, c.maxUndo + 1); i < n; ++i)
            journal.push_back({static_cast<std::int64_t>(i), before[i]});
        EXPECT_TRUE(fake::journalEntries(state.UndoStack) == journal);
    }
}

// A copy or paste of a large selection shows the busy pointer while it runs, a small one not.
TEST_F(DataStockTest, LargeWorkShowsTheBusyPointer) {
    EditorState& state = s();
    ASSERT_TRUE(state.DataBuffer.recreate(kBusyWorkBytes + 10));
    for (int item : {edit_item::kCopyStock, edit_item::kPasteStock, edit_item::kCopyClipboard,
                     edit_item::kPasteClipboard}) {
        select(0, 9);
        edit(item);
    }
    EXPECT_EQ(p().window().busyCalls, 0);
    for (int item : {edit_item::kCopyStock, edit_item::kPasteStock, edit_item::kCopyClipboard,
                     edit_item::kPasteClipboard}) {
        SCOPED_TRACE(item);
        const int before = p().window().busyCalls;
        select(0, static_cast<std::int64_t>(kBusyWorkBytes));
        edit(item);
        EXPECT_EQ(p().window().busyCalls, before + 1);
        EXPECT_EQ(p().window().busyDepth, 0);
    }
}

// A copy whose text finds no memory beeps and changes nothing; the program goes on, and the same
// copy works once there is room. Runs in a child process, which the limit would otherwise cripple;
// the child ends with the number of the first check that failed.
void copyUnderALimit(DataStockTest& t) {
    // More than the room left: the stock takes as much, the clipboard's text twice as much.
    constexpr std::int64_t kSelected = 320 << 20;
    const auto check = [](bool ok, int step) {
        if (!ok) ::_exit(step);
    };
    EditorState& s = t.s();
    fake::FakePlatform& p = t.h.platform;
    check(s.DataBuffer.recreate(kSelected + 1000), 2);
    s.DataBuffer[0] = 'Q';
    p.clipboard().setText("before");
    s.DataStock = {'s'};
    t.select(0, kSelected - 1);
    // The sanitizers need some room of their own.
    check(fake::limitAddressSpace(256 << 20), 3);

    t.edit(edit_item::kCopyStock);
    check(p.beep().count == 1, 4);
    check(t.stock() == std::vector<std::uint8_t>{'s'}, 5);
    check(s.Markers[1].Active, 6);
    t.edit(edit_item::kCopyClipboard);
    check(p.beep().count == 2, 7);
    check(p.clipboard().text() == "before", 8);
    check(s.Markers[1].Active, 9);
    // The rest of the program still works under the limit: a paste needs no copy of the text.
    placeMatch(s, 10, 1);
    t.edit(edit_item::kPasteClipboard);
    check(s.DataBuffer[10] == 'b' && s.DataBuffer[15] == 'e', 10);

    check(fake::liftAddressSpaceLimit(), 11);
    t.select(0, kSelected - 1);
    t.edit(edit_item::kCopyStock);
    check(s.DataStock.size() == std::size_t{kSelected}, 12);
    check(s.DataStock[0] == 'Q' && s.DataStock[1] == 0, 13);
    check(!s.Markers[1].Active, 14);
    check(p.beep().count == 2, 15);
    ::_exit(0);
}

TEST_F(DataStockTest, ACopyWithoutMemoryBeepsAndChangesNothing) {
    EXPECT_EXIT(copyUnderALimit(*this), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace veldran
