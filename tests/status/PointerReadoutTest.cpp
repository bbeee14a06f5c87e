// SPDX-License-Identifier: GPL-3.0-or-later

#include "status/PointerReadout.h"

#include <gtest/gtest.h>

#include <ostream>

#include "core/Markers.h"
#include "fake/FakePlatform.h"
#include "fake/TestState.h"
#include "status/StatusPanels.h"

namespace veldran {
namespace {

struct Readout {
    std::string address, hex, decimal;
    bool operator==(const Readout&) const = default;
};

Readout panels(fake::FakePlatform& p) {
    return {p.statusBar().panelText(9), p.statusBar().panelText(11), p.statusBar().panelText(12)};
}

void PrintTo(const Readout& r, std::ostream* os) {
    *os << r.address << " | " << r.hex << " | " << r.decimal;
}

struct ReadoutCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int16_t digits;
    float x, y;  // pixels, cells of 8 x 16 on 16 columns
    Readout expected;
};

void PrintTo(const ReadoutCase& c, std::ostream* os) {
    *os << c.name << " at " << c.x << "," << c.y << " with " << c.digits << " digits";
}

class PointerReadoutTest : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(PointerReadoutTest, ShowsAddressAndValue) {
    const ReadoutCase& c = GetParam();
    fake::FakePlatform p;
    EditorState s = fake::makeState(c.bytes, 16, 4);
    s.AreaWidth = 16 * 8 + 5;  // a strip of 5 pixels right of the last whole column
    s.DisplayDigits = c.digits;
    for (int panel : {9, 11, 12}) p.statusBar().setPanelText(panel, "-");
    bgWork_MouseMove(s, p, c.x, c.y);
    EXPECT_EQ(panels(p), c.expected);
}

std::vector<std::uint8_t> bytesAt(std::size_t size, std::size_t at, std::vector<std::uint8_t> v) {
    std::vector<std::uint8_t> out(size, 0);
    std::copy(v.begin(), v.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerReadoutTest,
    ::testing::Values(
        // Byte 31 is column 15 of row 1.
        ReadoutCase{
            "OneByte", bytesAt(64, 31, {0xFF}), 1, 15 * 8 + 3, 16 + 2, {"1F", "&HFF", "255"}},
        ReadoutCase{
            "TwoBytesLittleEndian", bytesAt(64, 0, {0x34, 0x12}), 2, 2, 2, {"0", "&H1234", "4660"}},
        ReadoutCase{"FourBytesBeyondSigned",
                    bytesAt(64, 4, {0xFF, 0xFF, 0xFF, 0xFF}),
                    4,
                    32,
                    0,
                    {"4", "?", "4294967295"}},
        ReadoutCase{"FourBytesSignedMaximum",
                    bytesAt(64, 4, {0xFF, 0xFF, 0xFF, 0x7F}),
                    4,
                    32,
                    0,
                    {"4", "&H7FFFFFFF", "2147483647"}},
        // Only the bytes that exist are read; the missing high bytes count as zero.
        ReadoutCase{"LastByteWithFourDigits",
                    bytesAt(20, 18, {0x01, 0x02}),
                    4,
                    2 * 8,
                    16,
                    {"12", "&H201", "513"}},
        ReadoutCase{"PartialColumnReadsNextRowsFirstByte",
                    bytesAt(64, 16, {0xAB}),
                    1,
                    16 * 8 + 2,
                    0,
                    {"10", "&HAB", "171"}},
        ReadoutCase{"HalfPixelRoundsToEven", bytesAt(64, 1, {0x07}), 1, 8.5f, 0, {"1", "&H7", "7"}},
        ReadoutCase{
            "PastTheLastByteKeepsThePanels", bytesAt(20, 0, {}), 1, 8 * 8, 16 * 2, {"-", "-", "-"}},
        ReadoutCase{"LeftOfTheAreaKeepsThePanels", bytesAt(64, 0, {}), 1, -9, 3, {"-", "-", "-"}},
        ReadoutCase{"AboveTheAreaKeepsThePanels", bytesAt(64, 0, {}), 1, 3, -20, {"-", "-", "-"}},
        // Dragging beyond the area: the address the cell formula gives, while it is a byte.
        ReadoutCase{"RightOfTheAreaReadsOn",
                    bytesAt(64, 40, {0x5A}),
                    1,
                    40 * 8 + 1,
                    0,
                    {"28", "&H5A", "90"}},
        ReadoutCase{"BelowTheAreaReadsOn",
                    bytesAt(100, 66, {0x01}),
                    1,
                    2 * 8,
                    4 * 16 + 3,
                    {"42", "&H1", "1"}},
        ReadoutCase{"BelowTheLastByteKeepsThePanels",
                    bytesAt(64, 0, {}),
                    1,
                    3,
                    4 * 16 + 3,
                    {"-", "-", "-"}},
        // Truncated towards zero, a few pixels left of the area are still column 0.
        ReadoutCase{"JustLeftOfTheAreaIsColumnZero",
                    bytesAt(64, 16, {0x03}),
                    1,
                    -5,
                    16 + 1,
                    {"10", "&H3", "3"}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PointerFieldsTest, FollowThePointerAndTheScrollPosition) {
    fake::FakePlatform p;
    EditorState s = fake::makeZeroState(1000, 16, 4);
    s.TopRow = 3;
    bgWork_MouseMove(s, p, 5 * 8 + 7.4f, 2 * 16 + 1);
    EXPECT_EQ(std::make_tuple(s.PointerCol, s.PointerRow, s.PointerAddress),
              std::make_tuple(5, 2, 5 * 16 + 5));
    s.TopRow = 0;  // a scroll alone leaves them
    EXPECT_EQ(s.PointerAddress, 85);
    EXPECT_EQ(p.statusBar().panelText(9), "55");
}

// Addresses of more than eight digits show whole: panel 9 takes their width, and gives it back
// for a document whose addresses fit the panel's usual width again.
TEST(PointerFieldsTest, AnAddressPastFourGiBShowsWhole) {
    fake::FakePlatform p;
    setUpStatusPanels(p);
    EditorState s = fake::makeZeroState(64, 16, 4);
    const int designWidth = p.statusBar().panelWidth(9);
    ASSERT_EQ(designWidth, 40);
    bgWork_MouseMove(s, p, 3, 3);
    EXPECT_EQ(p.statusBar().panelWidth(9), designWidth);
    struct Case {
        std::int64_t size;
        const char* address;  // of the last byte
        int width;            // pixels at 15 twips a pixel: 75 twips a digit, at least eight
    };
    for (const Case& c : {Case{std::int64_t{1} << 32, "FFFFFFFF", 40},
                          Case{(std::int64_t{1} << 32) + 1, "100000000", 45},
                          Case{std::int64_t{1} << 33, "1FFFFFFFF", 45}, Case{64, "3F", 40}}) {
        SCOPED_TRACE(c.address);
        // Zero pages: nothing but the last row's bytes is ever read.
        ASSERT_TRUE(s.DataBuffer.recreate(static_cast<std::size_t>(c.size)));
        s.DataBuffer[static_cast<std::size_t>(c.size - 1)] = 0xA5;
        s.TopRow = (c.size - 1) / 16;
        bgWork_MouseMove(s, p, static_cast<float>((c.size - 1) % 16) * 8 + 1, 1);
        EXPECT_EQ(panels(p), (Readout{c.address, "&HA5", "165"}));
        EXPECT_EQ(p.statusBar().panelWidth(9), c.width);
    }
}

// The readout's panels tell a screen reader whose byte they read: the pointer's from start-up
// and after it moves over a byte, the cursor's after the cursor's readout; moves that show
// nothing leave the description as it was. Panel 10 says what its numbers are.
TEST(ReadoutDescriptionsTest, SayWhoseByteThePanelsRead) {
    fake::FakePlatform p;
    setUpStatusPanels(p);
    EditorState s = fake::makeZeroState(1000, 16, 4);
    const auto described = [&] {
        return std::vector<std::string>{p.statusBar().at(9).description,
                                        p.statusBar().at(11).description,
                                        p.statusBar().at(12).description};
    };
    const std::vector<std::string> pointer = {
        "ポインタ位置のアドレス（16進）", "ポインタ位置の値（16進）", "ポインタ位置の値（10進）"};
    const std::vector<std::string> cursor = {
        "カーソル位置のアドレス（16進）", "カーソル位置の値（16進）", "カーソル位置の値（10進）"};
    EXPECT_EQ(described(), pointer);
    EXPECT_EQ(p.statusBar().at(10).description, "表示位置（先頭行/1行のバイト数）");
    caretReadout(s, p);  // no cursor: nothing shown, nothing said
    EXPECT_EQ(described(), pointer);
    moveMarkerTo(s, 0, 20);
    s.Markers[0].Active = true;
    caretReadout(s, p);
    EXPECT_EQ(described(), cursor);
    EXPECT_TRUE(s.ReadoutAtCursor);
    bgWork_MouseMove(s, p, 8, 16 * 100);  // below the last byte: no readout
    EXPECT_EQ(described(), cursor);
    bgWork_MouseMove(s, p, 8, 16);
    EXPECT_EQ(described(), pointer);
    EXPECT_FALSE(s.ReadoutAtCursor);
    for (const int panel : {1, 2, 8}) EXPECT_EQ(p.statusBar().at(panel).description, "");
}

}  // namespace
}  // namespace veldran
