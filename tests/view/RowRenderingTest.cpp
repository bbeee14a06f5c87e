// SPDX-License-Identifier: GPL-3.0-or-later

#include "view/RowRendering.h"

#include <gtest/gtest.h>

#include <ostream>

#include <random>

#include "core/Markers.h"
#include "fake/FakePlatform.h"
#include "fake/TestState.h"

namespace veldran {
namespace {

using fake::SurfaceOp;
using Kind = SurfaceOp::Kind;

struct Row {
    std::u16string text;
    std::vector<std::int32_t> cells;
};

struct RowCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t cols;
    std::int32_t rows;
    std::vector<Row> expected;  // the first rows; the rest must be empty
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name << ", " << c.bytes.size() << " bytes on " << c.cols << " x " << c.rows;
}

class RowTextTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowTextTest, BuildsCellsAsTheBytesSay) {
    const RowCase& c = GetParam();
    EditorState s = fake::makeState(c.bytes, c.cols, c.rows);
    buildRowText(s);
    ASSERT_EQ(s.RowText.size(), static_cast<std::size_t>(c.rows) + 1);
    for (std::size_t r = 0; r < s.RowText.size(); ++r) {
        const Row expected = r < c.expected.size() ? c.expected[r] : Row{};
        EXPECT_EQ(s.RowText[r], expected.text) << "row " << r;
        EXPECT_EQ(s.RowCells[r], expected.cells) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowTextTest,
    ::testing::Values(
        RowCase{"CrLfArePlaceholders",
                {0x41, 0x0D, 0x0A, 0x42},
                8,
                1,
                {{u"A\uFF65\uFF65B", {0, 1, 2, 3}}}},
        RowCase{"SixControlCodesOnly",
                {8, 9, 10, 12, 13, 24, 11, 0},
                8,
                1,
                {{u"\uFF65\uFF65\uFF65\uFF65\uFF65\uFF65..", {0, 1, 2, 3, 4, 5, 6, 7}}}},
        RowCase{"DoubleByteSpansTwoCells", {0x82, 0xA0, 0x41}, 8, 1, {{u"\u3042A", {0, 2}}}},
        RowCase{"ZeroTrailIsNotConsumed", {0x88, 0x00, 0x41}, 8, 1, {{u"?.A", {0, 1, 2}}}},
        RowCase{"UndefinedPairCoversTwoCells", {0x82, 0x0D, 0x41}, 8, 1, {{u"\u30FBA", {0, 2}}}},
        RowCase{"LeadByteAtTheLastIndex", {0x41, 0x82}, 8, 1, {{u"A?", {0, 1}}}},
        RowCase{"UnmappedAndOtherControlBytes",
                {0x80, 0xA0, 0xFD, 0xFE, 0xFF, 0x01, 0x7F, 0xB1},
                8,
                1,
                {{u"?????..\uFF71", {0, 1, 2, 3, 4, 5, 6, 7}}}},
        // The cell at j = Cols is the first byte of the next row, in the partial column.
        RowCase{"PartialColumnRepeatsNextRowsFirstByte",
                {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'},
                4,
                2,
                {{u"ABCDE", {0, 1, 2, 3, 4}}, {u"EFGHI", {0, 1, 2, 3, 4}}, {u"I", {0}}}},
        // A lead byte in the last regular column takes its trail from the next row, whose
        // first cell still shows that trail byte on its own.
        RowCase{"LeadInLastRegularColumn",
                {'A', 'A', 'A', 0x82, 0xA0, 'B'},
                4,
                1,
                {{u"AAA\u3042", {0, 1, 2, 3}}, {u"?B", {0, 1}}}},
        RowCase{"ShortBufferLeavesEmptyRows",
                {'x', 'y', 'z'},
                2,
                3,
                {{u"xyz", {0, 1, 2}}, {u"z", {0}}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(RowTextTest, TopRowShiftsTheFirstVisibleByte) {
    EditorState s = fake::makeState({'a', 'b', 'c', 'd', 'e', 'f'}, 2, 1);
    s.TopRow = 2;
    buildRowText(s);
    EXPECT_EQ(s.RowText[0], u"ef");
    EXPECT_EQ(s.RowText[1], u"");
}

// Any bytes on any grid: cells stay inside the row and every byte is accounted for.
TEST(RowTextTest, RandomBuffersStayInsideTheirCells) {
    std::mt19937 rng(7);
    for (int round = 0; round < 400; ++round) {
        std::vector<std::uint8_t> bytes(1 + rng() % 300);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0x81 + rng() % 3 : rng());
        const std::int32_t cols = 1 + static_cast<std::int32_t>(rng() % 40);
        const std::int32_t rows = static_cast<std::int32_t>(rng() % 12);
        EditorState s = fake::makeState(bytes, cols, rows);
        s.TopRow = static_cast<std::int64_t>(rng() % 8);
        buildRowText(s);
        for (std::size_t r = 0; r < s.RowText.size(); ++r) {
            const auto& cells = s.RowCells[r];
            ASSERT_EQ(cells.size(), s.RowText[r].size());
            for (std::size_t i = 0; i < cells.size(); ++i) {
                ASSERT_LE(cells[i], cols);
                if (i > 0) {
                    ASSERT_GT(cells[i], cells[i - 1]);
                }
                const std::int64_t row = std::int64_t{s.TopRow} + static_cast<std::int64_t>(r);
                const std::int64_t a = row * cols + cells[i];
                ASSERT_LE(a, s.LastIndex());
            }
        }
    }
}

struct Frame {
    std::vector<SurfaceOp> rows, lines, boxes;
};

Frame draw(EditorState& s, fake::FakePlatform& p) {
    GraphChange(s, p);
    return {p.surface().lastFrame(Kind::Row), p.surface().lastFrame(Kind::Line),
            p.surface().lastFrame(Kind::Box)};
}

TEST(GraphChangeTest, PrintsEveryRowAtItsCellPositions) {
    fake::FakePlatform p;
    EditorState s = fake::makeState({0x82, 0xA0, 'A', 'B', 'C'}, 3, 2);
    const Frame f = draw(s, p);
    ASSERT_EQ(f.rows.size(), 3u);
    EXPECT_EQ(f.rows[0].text, u"\u3042AB");
    EXPECT_EQ(f.rows[0].xs, (std::vector<int>{0, 16, 24}));
    EXPECT_EQ(f.rows[0].y, 0);
    EXPECT_EQ(f.rows[1].text, u"BC");
    EXPECT_EQ(f.rows[1].y, 16);
    EXPECT_EQ(f.rows[2].text, u"");
    EXPECT_EQ(f.rows[2].y, 32);
    EXPECT_TRUE(f.lines.empty());
    EXPECT_TRUE(f.boxes.empty());
}

TEST(GraphChangeTest, SelectionOnOneRowIsOneRectangleUnderTheBoxes) {
    fake::FakePlatform p;
    EditorState s = fake::makeZeroState(200);
    s.TopRow = 1;
    s.Markers[0] = {5, 3, 0xFFFFFF, true};
    s.Markers[1] = {2, 3, 0x0000FF, true};  // left of the cursor
    GraphChange(s, p);
    const auto& ops = p.surface().ops;
    std::vector<SurfaceOp> shapes;
    for (const auto& op : ops) {
        if (op.kind == Kind::Box || op.kind == Kind::Line) shapes.push_back(op);
    }
    ASSERT_EQ(shapes.size(), 3u);
    // The outline runs from the cursor's left edge to the selection end's right edge.
    EXPECT_EQ(shapes[0].kind, Kind::Box);
    EXPECT_EQ(std::tie(shapes[0].x1, shapes[0].y1, shapes[0].x2, shapes[0].y2, shapes[0].colour),
              std::make_tuple(40, 32, 24, 48, Colour{0xFF0000}));
    EXPECT_EQ(std::tie(shapes[1].x1, shapes[1].y1, shapes[1].x2, shapes[1].y2, shapes[1].colour),
              std::make_tuple(40, 32, 48, 48, Colour{0xFFFFFF}));
    EXPECT_EQ(std::tie(shapes[2].x1, shapes[2].y1, shapes[2].x2, shapes[2].y2, shapes[2].colour),
              std::make_tuple(16, 32, 24, 48, Colour{0x0000FF}));
}

TEST(GraphChangeTest, SelectionOverRowsIsTwoLinesPerMarker) {
    fake::FakePlatform p;
    EditorState s = fake::makeZeroState(200);
    s.Markers[0] = {4, 1, 0xFFFFFF, true};
    s.Markers[1] = {9, 3, 0x0000FF, true};
    const Frame f = draw(s, p);
    ASSERT_EQ(f.lines.size(), 4u);
    auto coords = [](const SurfaceOp& op) { return std::make_tuple(op.x1, op.y1, op.x2, op.y2); };
    EXPECT_EQ(coords(f.lines[0]), std::make_tuple(32, 16, 128, 16));  // to the right border
    EXPECT_EQ(coords(f.lines[1]), std::make_tuple(32, 32, 0, 32));    // to the left border
    EXPECT_EQ(coords(f.lines[2]), std::make_tuple(72, 48, 128, 48));
    EXPECT_EQ(coords(f.lines[3]), std::make_tuple(72, 64, 0, 64));
    for (const auto& l : f.lines) EXPECT_EQ(l.colour, 0xFF0000u);
    EXPECT_EQ(f.boxes.size(), 2u);
}

TEST(GraphChangeTest, InactiveSelectionEndDrawsOnlyTheCursor) {
    fake::FakePlatform p;
    EditorState s = fake::makeZeroState(200);
    s.Markers[0] = {1, 0, 0xFFFFFF, true};
    s.Markers[1] = {7, 0, 0x0000FF, false};
    const Frame f = draw(s, p);
    EXPECT_TRUE(f.lines.empty());
    ASSERT_EQ(f.boxes.size(), 1u);
    EXPECT_EQ(f.boxes[0].colour, 0xFFFFFFu);
}

TEST(GraphChangeTest, PanelOneShowsTheValueTotal) {
    struct Case {
        std::int64_t delta;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "Value:unchanged"}, Case{255, "Value:+255"}, Case{12, "Value:+12"},
          Case{-1, "Value:-1"}, Case{-3000000000, "Value:-3000000000"}}) {
        fake::FakePlatform p;
        EditorState s = fake::makeZeroState(10);
        s.ValueDelta = c.delta;
        GraphChange(s, p);
        EXPECT_EQ(p.statusBar().panelText(1), c.text);
    }
}

}  // namespace
}  // namespace veldran

namespace veldran {
namespace {

// Where a screen reader is told the cursor and the selection stand in the drawn text: a pair's
// two cells are one character, and marks off the screen stand before or after all of it.
TEST(TextMarksTest, PlaceTheMarksOnTheCharactersDrawn) {
    // Row 0: "A", the pair 82 A0 ("あ", cells 1 and 2), "B"; row 1 starts at byte 8.
    std::vector<std::uint8_t> bytes(64, 'x');
    bytes[0] = 'A', bytes[1] = 0x82, bytes[2] = 0xA0, bytes[3] = 'B';
    struct Case {
        const char* name;
        std::int64_t cursor, end;  // -1: inactive
        std::int64_t top;
        TextMarks expected;
    };
    // A caret on a row drawn carries its byte's address and value.
    const auto caret = [](int row, int index, std::int64_t address = -1, int byte = -1) {
        TextMarks m;
        m.hasCaret = true;
        m.caret = {row, index};
        m.caretAddress = address;
        m.caretByte = byte;
        return m;
    };
    const auto selected = [&](TextPlace at, std::int64_t address, TextPlace first, TextPlace last) {
        TextMarks m = caret(at.row, at.index, address, 'x');
        m.hasSelection = true;
        m.selectionFirst = first;
        m.selectionLast = last;
        return m;
    };
    const Case cases[] = {
        {"no cursor", -1, -1, 0, TextMarks{}},
        {"on a single byte", 3, -1, 0, caret(0, 2, 3, 'B')},
        {"on a pair's lead byte", 1, -1, 0, caret(0, 1, 1, 0x82)},
        {"on a pair's trail byte", 2, -1, 0, caret(0, 1, 2, 0xA0)},
        {"on the next row", 9, -1, 0, caret(1, 1, 9, 'x')},
        {"above the view", 3, -1, 2, caret(-1, 0)},
        {"below the view", 60, -1, 0, caret(4, 0)},
        {"past the last byte", 70, -1, 7, caret(1, 0)},
        {"selection in either order", 9, 2, 0, selected({1, 1}, 9, {0, 1}, {1, 1})},
        {"selection from above the view", 9, 2, 1, selected({0, 1}, 9, {-1, 0}, {0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorState s = fake::makeState(bytes, 8, 3);
        s.TopRow = c.top;
        if (c.cursor >= 0) placeMatch(s, c.cursor, 1);
        if (c.end >= 0) {
            moveMarkerTo(s, 1, c.end);
            s.Markers[1].Active = true;
        }
        buildRowText(s);
        TextMarks expected = c.expected;
        expected.columnsRight = 8 * s.CellWidth;  // the eighth column's right edge
        EXPECT_EQ(textMarks(s), expected);
    }
}

}  // namespace
}  // namespace veldran
