// SPDX-License-Identifier: GPL-3.0-or-later

// The data inspector: what bytes read as (integers of both byte orders, IEEE 754 numbers, the
// characters that start there), short reads at the end, and the panel following the program.

#include "view/ByteReadings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/Markers.h"
#include "fake/ProgramTest.h"
#include "fake/TestState.h"
#include "platform/VirtualKeys.h"
#include "settings/MenuItems.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {

std::string valueOf(const std::vector<InspectorRow>& rows, const std::string& name) {
    for (const InspectorRow& row : rows)
        if (row.name == name) return row.value;
    ADD_FAILURE() << "no line " << name;
    return {};
}

struct ValueCase {
    const char* bytes;  // those that remain from the address
    std::map<std::string, std::string> values;
};

TEST(DataInspectorTest, ReadsTheBytesAsEachTypeInBothByteOrders) {
    const ValueCase cases[] = {
        {"01 00 00 00 00 00 F0 3F",
         {{"2進", "00000001"},
          {"int8", "1"},
          {"uint8", "1"},
          {"int16 LE", "1"},
          {"int16 BE", "256"},
          {"int32 BE", "16777216"},
          {"int64 LE", "4607182418800017409"},
          {"int64 BE", "72057594037989439"},
          {"float32 LE", "1e-45"},
          {"float64 LE", "1.0000000000000002"},
          {"float64 BE", "7.291122019655968e-304"}}},
        {"FF FF FF FF FF FF FF FF",  // negatives, and NaN in both sizes
         {{"2進", "11111111"},
          {"int8", "-1"},
          {"uint8", "255"},
          {"int16 BE", "-1"},
          {"uint16 LE", "65535"},
          {"int32 LE", "-1"},
          {"uint32 BE", "4294967295"},
          {"int64 LE", "-1"},
          {"uint64 BE", "18446744073709551615"},
          {"float32 LE", "NaN"},
          {"float64 BE", "NaN"}}},
        {"00 00 80 7F", {{"float32 LE", "inf"}, {"float64 LE", "（残り 4 バイト）"}}},
        {"00 00 80 FF", {{"float32 LE", "-inf"}, {"int32 LE", "-8388608"}}},
        {"00 00 C0 7F", {{"float32 LE", "NaN"}}},
        {"3F 80 00 00 00 00 00 00", {{"float32 BE", "1"}, {"float64 BE", "0.0078125"}}},
        {"C3 F5 48 40", {{"float32 LE", "3.14"}, {"int32 LE", "1078523331"}}},
        {"00 00 20 C0", {{"float32 LE", "-2.5"}}},
        {"00 00 00 00 00 00 F0 FF", {{"float64 LE", "-inf"}, {"float32 LE", "0"}}},
        {"00 00 00 00 00 00 00 80", {{"float64 LE", "-0"}, {"int64 LE", "-9223372036854775808"}}},
        // The last byte: one-byte values only.
        {"80",
         {{"int8", "-128"},
          {"uint8", "128"},
          {"2進", "10000000"},
          {"int16 LE", "（残り 1 バイト）"},
          {"uint64 BE", "（残り 1 バイト）"},
          {"float32 BE", "（残り 1 バイト）"},
          {"Shift_JIS", "未定義 (80)"},
          {"UTF-8", "未定義 (80)"}}},
        {"34 12 00",
         {{"uint16 LE", "4660"}, {"uint16 BE", "13330"}, {"int32 LE", "（残り 3 バイト）"}}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto bytes = fake::hexBytes(c.bytes);
        const auto rows = inspectorRows(0x1F, bytes);
        EXPECT_EQ(valueOf(rows, "アドレス"), "&H1F (31)");
        for (const auto& [name, value] : c.values) EXPECT_EQ(valueOf(rows, name), value) << name;
    }
}

TEST(DataInspectorTest, ReadsTheCharactersThatStartAtTheAddress) {
    const std::pair<const char*, std::pair<const char*, const char*>> cases[] = {
        {"41 42", {"A (41)", "A U+0041"}},
        {"82 A0", {"あ (82 A0)", "未定義 (82)"}},
        {"E3 81 82", {"縺 (E3 81)", "あ U+3042"}},
        {"E3 81", {"縺 (E3 81)", "（残り 2 バイト）"}},
        {"88", {"（残り 1 バイト）", "未定義 (88)"}},  // a lead byte with no byte after it
        {"85 40", {"未定義 (85 40)", "未定義 (85)"}},  // a pair the code page leaves out
        {"0A 41", {"制御コード (0A)", "制御コード U+000A"}},
        {"B1", {"ｱ (B1)", "未定義 (B1)"}},
        {"F0 9F 98 80", {"\uE05E (F0 9F)", "😀 U+1F600"}},  // a user-defined character
        {"C0 80", {"ﾀ (C0)", "未定義 (C0)"}},              // an overlong form
        {"ED A0 80", {"恝 (ED A0)", "未定義 (ED A0)"}},    // a surrogate
        {"C2 85", {"ﾂ (C2)", "制御コード U+0085"}},
        {"E3 41", {"紜 (E3 41)", "未定義 (E3 41)"}},
    };
    for (const auto& [hex, want] : cases) {
        SCOPED_TRACE(hex);
        const auto rows = inspectorRows(0, fake::hexBytes(hex));
        EXPECT_EQ(valueOf(rows, "Shift_JIS"), want.first);
        EXPECT_EQ(valueOf(rows, "UTF-8"), want.second);
    }
}

TEST(DataInspectorTest, WithoutAnAddressEveryValueIsEmpty) {
    const auto rows = inspectorRows(-1, {});
    ASSERT_EQ(rows.size(), 22u);
    for (const InspectorRow& row : rows) EXPECT_EQ(row.value, "") << row.name;
}

struct InspectorTest : fake::ProgramTest {
    InspectorTest() {
        loadWhole(
            dir.write("a.bin", fake::hexBytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 "
                                              "11 12 13 14")));
    }
    [[nodiscard]] std::string value(const char* name) { return p().inspector().value(name); }
};

TEST_F(InspectorTest, TheSettingsItemShowsThePanelAndTheUserCanCloseIt) {
    EXPECT_FALSE(p().inspector().isShown());
    EXPECT_EQ(p().inspector().updates, 0) << "nothing is read for a panel not shown";
    h.form.menuClick(MenuId::Option, option_item::kInspector);
    EXPECT_TRUE(p().inspector().isShown());
    EXPECT_TRUE(p().menus().isChecked(MenuId::Option, option_item::kInspector));
    // No cursor yet: the byte under the pointer, which is at 0 before it first moves.
    EXPECT_EQ(value("アドレス"), "&H0 (0)");
    h.form.inspectorClosed();
    EXPECT_FALSE(p().inspector().isShown());
    EXPECT_FALSE(p().menus().isChecked(MenuId::Option, option_item::kInspector));
    const int updates = p().inspector().updates;
    h.form.surfaceKeyDown(vk::kRight, 0);
    EXPECT_EQ(p().inspector().updates, updates);
}

TEST_F(InspectorTest, ItFollowsTheCaretTheEditsAndWithoutACaretThePointer) {
    h.form.menuClick(MenuId::Option, option_item::kInspector);
    h.form.surfaceMouseMove(0, 0, 2 * 8 + 1, 1);  // byte 2
    EXPECT_EQ(value("uint8"), "3");
    h.form.surfaceMouseDown(kButtonLeft, 0, 0, 0);
    h.form.surfaceMouseMove(0, 0, 9 * 8 + 1, 1);  // the pointer elsewhere: the caret wins
    EXPECT_EQ(value("uint16 BE"), "772");
    h.form.surfaceKeyDown(vk::kRight, 0);
    EXPECT_EQ(value("アドレス"), "&H3 (3)");
    EXPECT_EQ(value("uint32 LE"), std::to_string(0x07060504));
    p().dialogs().inputAnswers.push_back("255");
    h.form.surfaceKeyDown(vk::kReturn, 0);  // the entry dialog at the caret
    EXPECT_EQ(value("uint8"), "255");
    h.form.menuClick(MenuId::Edit, edit_item::kUndo);
    EXPECT_EQ(value("uint8"), "4");
    // At the last byte only what remains is read.
    h.form.surfaceKeyDown(vk::kEnd, kCtrlMask);
    EXPECT_EQ(value("アドレス"), "&H13 (19)");
    EXPECT_EQ(value("int8"), "20");
    EXPECT_EQ(value("int16 LE"), "（残り 1 バイト）");
    h.form.surfaceKeyDown(vk::kLeft, 0);
    EXPECT_EQ(value("uint16 BE"), std::to_string(0x1314));
    EXPECT_EQ(value("int32 LE"), "（残り 2 バイト）");
}

TEST_F(InspectorTest, DuringALoadItReadsTheFilesBytesNotTheZerosBeforeThem) {
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    h.form.menuClick(MenuId::Option, option_item::kInspector);
    fLoad(s(), p(), dir.write("big.bin", bytes));
    ASSERT_TRUE(s().Loading());
    ASSERT_LT(s().LoadPos(), 150000);
    moveMarkerTo(s(), 0, 150000);
    s().Markers[0].Active = true;
    GraphChange(s(), p());
    EXPECT_EQ(value("uint8"), std::to_string(static_cast<std::uint8_t>(150000 * 7 + 1)));
    EXPECT_EQ(value("uint16 LE"), std::to_string(static_cast<std::uint8_t>(150001 * 7 + 1) * 256 +
                                                 static_cast<std::uint8_t>(150000 * 7 + 1)));
}

TEST(InspectorSettingTest, TheSettingsFileCanStartWithThePanelShown) {
    fake::TempDir dir;
    dir.write("VELDRAN.INI", "[Initialize]\nDataInspector=True\n");
    fake::Harness h(dir.path());
    h.form.Form_Load();
    EXPECT_TRUE(h.platform.inspector().isShown());
    EXPECT_TRUE(h.platform.menus().isChecked(MenuId::Option, option_item::kInspector));
    EXPECT_EQ(h.platform.inspector().value("uint8"), "0");
}

}  // namespace
}  // namespace veldran
