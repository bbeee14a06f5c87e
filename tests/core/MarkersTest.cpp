// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/Markers.h"

#include <gtest/gtest.h>

#include "fake/Harness.h"
#include "fake/TestState.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

using fake::makeZeroState;

void pointAt(EditorState& s, std::int32_t col, std::int32_t row) {
    s.PointerCol = col;
    s.PointerRow = row;
}

TEST(MarkersTest, CursorAndSelectionEndTakeThePointerCell) {
    EditorState s = makeZeroState(1000);
    s.TopRow = 4;
    pointAt(s, 3, 2);
    setSelectionEnd(s);  // no cursor yet: the position is taken, the marker stays off
    EXPECT_EQ(std::make_tuple(s.Markers[1].Col, s.Markers[1].Row, s.Markers[1].Active),
              std::make_tuple(3, 6, false));
    setCursor(s);
    EXPECT_EQ(std::make_tuple(s.Markers[0].Col, s.Markers[0].Row, s.Markers[0].Active),
              std::make_tuple(3, 6, true));
    pointAt(s, 9, 0);
    setSelectionEnd(s);
    EXPECT_TRUE(s.Markers[1].Active);
    pointAt(s, 1, 1);
    setCursor(s);  // a new cursor keeps the selection end
    EXPECT_TRUE(s.Markers[1].Active);
    EXPECT_EQ(markerIndex(s, s.Markers[0]), 5 * 16 + 1);
    EXPECT_EQ(markerIndex(s, s.Markers[1]), 4 * 16 + 9);
}

TEST(MarkersTest, AdvanceWrapsToTheNextRow) {
    EditorState s = makeZeroState(1000);
    s.Markers[0] = {14, 3, kCursorColour, true};
    advanceCursor(s);
    EXPECT_EQ(std::make_pair(s.Markers[0].Col, s.Markers[0].Row),
              std::make_pair(15, std::int64_t{3}));
    advanceCursor(s);
    EXPECT_EQ(std::make_pair(s.Markers[0].Col, s.Markers[0].Row),
              std::make_pair(0, std::int64_t{4}));
}

TEST(MarkersTest, SelectionRangeIncludesBothEndsInEitherOrder) {
    struct Case {
        std::int64_t a0, a1, start, count;
    };
    for (const Case& c : {Case{10, 13, 10, 4}, Case{13, 10, 10, 4}, Case{7, 7, 7, 1}}) {
        EditorState s = makeZeroState(100);
        placeMatch(s, c.a0, 1);
        s.Markers[1] = {static_cast<std::int32_t>(c.a1 % 16), c.a1 / 16, kSelectionEndColour, true};
        const ByteRange r = selectionRange(s);
        EXPECT_EQ(std::make_pair(r.start, r.count), std::make_pair(c.start, c.count));
    }
}

TEST(MarkersTest, RangeInBufferIsCutAtTheEnd) {
    EditorState s = makeZeroState(100);  // LastIndex 99
    placeMatch(s, 98, 4);                // a wrapped match: marker 1 on 101
    EXPECT_EQ(markerIndex(s, s.Markers[1]), 101);
    ByteRange r = selectionRangeInBuffer(s);
    EXPECT_EQ(std::make_pair(r.start, r.count), std::make_pair(std::int64_t{98}, std::int64_t{2}));
    placeMatch(s, 150, 3);
    r = selectionRangeInBuffer(s);
    EXPECT_EQ(r.count, 0);
}

TEST(MarkersTest, OneByteMatchLeavesNoSelectionEnd) {
    EditorState s = makeZeroState(100);
    placeMatch(s, 20, 2);
    EXPECT_TRUE(s.Markers[1].Active);
    placeMatch(s, 33, 1);
    EXPECT_EQ(std::make_tuple(s.Markers[0].Col, s.Markers[0].Row, s.Markers[0].Active),
              std::make_tuple(1, 2, true));
    EXPECT_FALSE(s.Markers[1].Active);
}

TEST(MarkersTest, ClearingFromTheMenuAndTheDoubleClickRedraws) {
    fake::Harness h;
    h.form.Form_Load();
    EditorState& s = h.state();
    auto clears = [&] { return h.platform.surface().clearCount(); };
    for (int how = 0; how < 2; ++how) {
        s.Markers[0] = {1, 1, kCursorColour, true};
        s.Markers[1] = {2, 1, kSelectionEndColour, true};
        const int before = clears();
        if (how == 0) {
            h.form.menuClick(MenuId::Edit, edit_item::kClearMarkers);
        } else {
            h.form.surfaceDoubleClick();
        }
        for (const Marker& m : s.Markers) {
            EXPECT_EQ(std::make_tuple(m.Col, m.Row, m.Active), std::make_tuple(-1, -1, false));
        }
        EXPECT_GT(clears(), before);
        EXPECT_TRUE(h.platform.surface().lastFrame(fake::SurfaceOp::Kind::Box).empty());
    }
}

}  // namespace
}  // namespace veldran
