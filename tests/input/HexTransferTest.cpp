// SPDX-License-Identifier: GPL-3.0-or-later

#include "input/HexTransfer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "core/Markers.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

using fake::hexBytes;

// 1,000 bytes of 0xEE on the program's window.
struct HexTransferTest : fake::ProgramTest {
    HexTransferTest() {
        (void)s().DataBuffer.recreate(1000);
        for (std::size_t i = 0; i < 1000; ++i) s().DataBuffer[i] = 0xEE;
    }
    void edit(int item) { h.form.menuClick(MenuId::Edit, item); }
    void copyHex() { edit(edit_item::kCopyClipboardHex); }
    void pasteHex() { edit(edit_item::kPasteClipboardHex); }
    void setBytes(std::int64_t at, const std::vector<std::uint8_t>& bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            s().DataBuffer[static_cast<std::size_t>(at) + i] = bytes[i];
    }
    std::vector<std::uint8_t> bytes(std::int64_t at, std::size_t count) {
        const auto all = fake::bufferBytes(s());
        return {all.begin() + at, all.begin() + at + static_cast<std::ptrdiff_t>(count)};
    }
    // Marker 0 on a0 and, unless it is -1, marker 1 on a1.
    void select(std::int64_t a0, std::int64_t a1 = -1) {
        if (a1 < 0) {
            placeMatch(s(), a0, 1);
            return;
        }
        placeMatch(s(), a1, 1);
        s().Markers[1] = s().Markers[0];
        s().Markers[1].Color = kSelectionEndColour;
        placeMatch(s(), a0, 1);
        s().Markers[1].Active = true;
    }
    std::string clipboard() { return p().clipboard().text(); }
};

TEST_F(HexTransferTest, EveryByteValueCopiesAsTextAndPastesBackEqual) {
    std::vector<std::uint8_t> all(256);
    std::iota(all.begin(), all.end(), 0);
    setBytes(10, all);
    select(265, 10);  // the order of the markers does not matter
    copyHex();

    std::string expected;
    for (int b = 0; b < 256; ++b) {
        static const char digits[] = "0123456789ABCDEF";
        if (b > 0) expected += ' ';
        expected += {digits[b >> 4], digits[b & 0xF]};
    }
    EXPECT_EQ(clipboard(), expected);
    EXPECT_TRUE(s().Markers[0].Active && s().Markers[1].Active) << "the markers stay";
    EXPECT_EQ(std::make_pair(markerIndex(s(), s().Markers[0]), markerIndex(s(), s().Markers[1])),
              std::make_pair(std::int64_t{265}, std::int64_t{10}));

    select(600);
    pasteHex();
    EXPECT_EQ(bytes(600, 256), all);
    EXPECT_EQ(bytes(599, 1), std::vector<std::uint8_t>{0xEE});
    EXPECT_EQ(bytes(856, 1), std::vector<std::uint8_t>{0xEE});
    EXPECT_EQ(s().ValueDelta, 255 * 256 / 2 - 0xEE * 256);
    EXPECT_EQ(s().UndoStack.Top(), s().MaxUndo) << "a full journal of the paste's last bytes";
    EXPECT_EQ(s().UndoStack.newest(), (JournalEntry{855, 0xEE}));
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 600) << "the cursor does not move";
    EXPECT_EQ(p().beep().count, 0);
}

TEST_F(HexTransferTest, CopiesTheCursorsByteOrWhatOfTheSelectionLiesInTheBuffer) {
    setBytes(997, {0x01, 0x02, 0xA0});
    struct Case {
        std::int64_t a0, a1;  // a1 -1: no selection end; a0 -1: no markers at all
        const char* text;     // what the clipboard holds afterwards
    };
    const Case cases[] = {
        {998, -1, "02"},          {997, 1005, "01 02 A0"},  // as a match that wrapped leaves it
        {1002, 1010, "01 02 A0"},  // wholly past the end: the clipboard keeps what it had
        {1003, -1, "01 02 A0"},   {-1, -1, "01 02 A0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a0) + ".." + std::to_string(c.a1));
        if (c.a0 < 0)
            clearMarkers(s());
        else
            select(c.a0, c.a1);
        copyHex();
        EXPECT_EQ(clipboard(), c.text);
    }
}

TEST_F(HexTransferTest, PasteReadsPairsAsOtherToolsWriteThemAndRefusesAnythingElse) {
    struct Case {
        const char* text;
        const char* written;  // hex bytes; null: a beep and nothing written
    };
    const Case cases[] = {
        {"7F 45 4C 46", "7F 45 4C 46"},
        {"7f454c46", "7F 45 4C 46"},
        {" 7F\t45\n4c  46\n", "7F 45 4C 46"},
        {"00", "00"},
        // As other tools write bytes: a C array, a Python bytes repr's escapes, xxd -p (60
        // digits a line), a list, a text copied from a Windows program (CRLF).
        {"{ 0x7F, 0x45, 0x4C, 0x46 };", "7F 45 4C 46"},
        {"{0X7f,0X45,\r\n 0X4c,0X46,}", "7F 45 4C 46"},
        {R"(\x7f\x45\x4c\x46)", "7F 45 4C 46"},
        {"7f454c46020101000000000000000000030003000100000000000000000000\n40000000",
         "7F 45 4C 46 02 01 01 00 00 00 00 00 00 00 00 00 03 00 03 00 01 00 00 00 00 00 00 00 "
         "00 00 00 40 00 00 00"},
        {"[0x41, 0x42]", "41 42"},
        {"41,42;43 ,; 44", "41 42 43 44"},
        {"7F 45\r\n4C 46\r\n", "7F 45 4C 46"},
        {"0x41 42 \\x43", "41 42 43"},
        {"7F4", nullptr},
        {"7F 4G", nullptr},
        {"7 F", nullptr},
        {"?? 41", nullptr},
        {"0x4142", nullptr},  // a number wider than a byte
        {R"(\x414)", nullptr},
        {"0x4", nullptr},
        {"0x", nullptr},
        {R"(\X41)", nullptr},
        {"x41", nullptr},
        {"{ 41 42", nullptr},
        {"41 42 }", nullptr},
        {"{ 41 ]", nullptr},
        {"{{ 41 }}", nullptr},
        {"{ 41 } { 42 }", nullptr},
        {"unsigned char a[] = { 0x41 };", nullptr},
        {R"(b'\x41')", nullptr},
        {"41:42", nullptr},
        {"41-42", nullptr},
        {"\xEF\xBC\x94"
         "1",
         nullptr},  // a full-width digit
        {"", nullptr},
        {" \n", nullptr},
        {" , ; \r\n", nullptr},
        {"{}", nullptr},
        {"{", nullptr},
    };
    int beeps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        setBytes(100, std::vector<std::uint8_t>(5, 0xEE));
        const std::int32_t top = s().UndoStack.Top();
        select(100);
        p().clipboard().setText(c.text);
        pasteHex();
        if (c.written == nullptr) {
            EXPECT_EQ(p().beep().count, ++beeps);
            EXPECT_EQ(bytes(100, 5), std::vector<std::uint8_t>(5, 0xEE));
            EXPECT_EQ(s().UndoStack.Top(), top);
            continue;
        }
        const std::vector<std::uint8_t> written = hexBytes(c.written);
        EXPECT_EQ(p().beep().count, beeps);
        EXPECT_EQ(bytes(100, written.size()), written);
        EXPECT_EQ(bytes(100 + static_cast<std::int64_t>(written.size()), 1),
                  std::vector<std::uint8_t>{0xEE});
    }
}

TEST_F(HexTransferTest, PasteStopsAtTheLastByteAndIsUndoneByteByByte) {
    select(997);
    p().clipboard().setText("41 42 43 44 45");
    pasteHex();
    EXPECT_EQ(bytes(997, 3), hexBytes("41 42 43"));
    EXPECT_EQ(s().ValueDelta, 0x41 + 0x42 + 0x43 - 3 * 0xEE);
    ASSERT_EQ(s().UndoStack.Top(), 2);
    for (const char* left : {"41 42 EE", "41 EE EE", "EE EE EE"}) {
        edit(edit_item::kUndo);
        EXPECT_EQ(bytes(997, 3), hexBytes(left));
    }
    EXPECT_EQ(s().ValueDelta, 0);
    edit(edit_item::kRedo);
    EXPECT_EQ(bytes(997, 1), hexBytes("41"));
    EXPECT_TRUE(messages().empty());

    // With the cursor past the end or no cursor at all nothing is written, and only a text that
    // does not read beeps.
    const auto before = fake::bufferBytes(s());
    select(1000);
    pasteHex();
    p().clipboard().setText("4");
    pasteHex();
    EXPECT_EQ(p().beep().count, 1);
    clearMarkers(s());
    pasteHex();
    EXPECT_EQ(p().beep().count, 1);
    EXPECT_EQ(fake::bufferBytes(s()), before);
}

TEST_F(HexTransferTest, ALargeTransferShowsTheBusyPointerWhileItRuns) {
    (void)s().DataBuffer.recreate(std::size_t{1} << 24);
    select(0, s().LastIndex());
    copyHex();
    EXPECT_EQ(p().window().busyCalls, 1);
    pasteHex();
    EXPECT_EQ(p().window().busyCalls, 2);
    EXPECT_EQ(p().window().busyDepth, 0);
    select(5, 6);
    copyHex();
    pasteHex();
    EXPECT_EQ(p().window().busyCalls, 2) << "not for a small one";
}

}  // namespace
}  // namespace veldran
