// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/DataStock.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#include "core/Markers.h"
#include "fake/Harness.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "files/FileLoading.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

struct DataStockTest : fake::ProgramTest {
    void edit(int item) { h.form.menuClick(MenuId::Edit, item); }
    void setBytes(std::int32_t at, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) s().DataBuffer[at + i] = bytes[i];
    }
    std::vector<std::uint8_t> stock() { return {s().DataStock.begin(), s().DataStock.end()}; }
    std::vector<std::uint8_t> bytes(std::int32_t at, std::size_t count) {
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
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{0x41, 0, 0x42, 0, 0x43, 0, 0x44, 0}));
    EXPECT_FALSE(s().Markers[1].Active);
    placeMatch(s(), 100, 1);
    edit(edit_item::kPasteStock);
    EXPECT_EQ(bytes(100, 4), (std::vector<std::uint8_t>{0x41, 0x42, 0x43, 0x44}));
    EXPECT_EQ(s().UndoStack.Top(), 3);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 100);  // neither marker moves

    // A second copy finds no selection end and leaves the stock alone.
    setBytes(10, {0x50});
    edit(edit_item::kCopyStock);
    EXPECT_EQ(s().DataStock.size(), 8u);
}

TEST_F(DataStockTest, PasteStopsAtTheLastByte) {
    s().DataStock = {'1', 0, '2', 0, '3', 0, '4', 0, '5', 0};
    placeMatch(s(), s().LastIndex - 1, 1);
    edit(edit_item::kPasteStock);
    EXPECT_EQ(bytes(s().LastIndex - 1, 2), (std::vector<std::uint8_t>{'1', '2'}));
    EXPECT_EQ(s().UndoStack.Top(), 1);
}

TEST_F(DataStockTest, NothingToPasteOrNowhereToPasteWritesNothing) {
    placeMatch(s(), 3, 1);
    edit(edit_item::kPasteStock);  // nothing copied yet
    h.platform.clipboard().setText("");
    edit(edit_item::kPasteClipboard);
    s().DataStock = {'A', 0};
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
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{'s', 0, 't', 0}));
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
    const std::int32_t last = s().LastIndex;
    setBytes(last - 1, {'y', 'z'});
    select(last - 1, last + 2);  // as a match that wrapped leaves it
    edit(edit_item::kCopyStock);
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{'y', 0, 'z', 0}));
    s().DataStock = {'k', 0};
    select(last + 5, last + 9);  // wholly past the end: nothing is copied
    edit(edit_item::kCopyStock);
    EXPECT_EQ(stock(), (std::vector<std::uint8_t>{'k', 0}));
    EXPECT_FALSE(s().Markers[1].Active);
}

// Lets this process map only `headroom` bytes more than it has now, as `prlimit --as` would.
bool limitAddressSpace(std::uint64_t headroom) {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    if (!(statm >> pages)) return false;
    const rlimit limit{static_cast<rlim_t>(pages * ::sysconf(_SC_PAGESIZE) + headroom),
                       RLIM_INFINITY};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

bool liftAddressSpaceLimit() {
    const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// A copy whose text finds no memory beeps and changes nothing; the program goes on, and the same
// copy works once there is room. Runs in a child process, which the limit would otherwise cripple;
// the child ends with the number of the first check that failed.
void copyUnderALimit(DataStockTest& t) {
    constexpr std::int32_t kSelected = 160 << 20;  // its text takes 320 MB
    const auto check = [](bool ok, int step) {
        if (!ok) ::_exit(step);
    };
    EditorState& s = t.s();
    fake::FakePlatform& p = t.h.platform;
    check(s.DataBuffer.recreate(kSelected + 1000), 2);
    s.LastIndex = kSelected + 999;
    s.DataBuffer[0] = 'Q';
    p.clipboard().setText("before");
    s.DataStock = {'s', 0};
    t.select(0, kSelected - 1);
    // The sanitizers need some room of their own.
    check(limitAddressSpace(256 << 20), 3);

    t.edit(edit_item::kCopyStock);
    check(p.beep().count == 1, 4);
    check(t.stock() == std::vector<std::uint8_t>{'s', 0}, 5);
    check(s.Markers[1].Active, 6);
    t.edit(edit_item::kCopyClipboard);
    check(p.beep().count == 2, 7);
    check(p.clipboard().text() == "before", 8);
    check(s.Markers[1].Active, 9);
    // The rest of the program still works under the limit: a paste needs no copy of the text.
    placeMatch(s, 10, 1);
    t.edit(edit_item::kPasteClipboard);
    check(s.DataBuffer[10] == 'b' && s.DataBuffer[15] == 'e', 10);

    check(liftAddressSpaceLimit(), 11);
    t.select(0, kSelected - 1);
    t.edit(edit_item::kCopyStock);
    check(s.DataStock.size() == 2u * kSelected, 12);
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
