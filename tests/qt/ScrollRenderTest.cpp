// SPDX-License-Identifier: GPL-3.0-or-later

// A frame drawn from the one the image already holds (rows moved, the rest drawn) must equal the
// same frame drawn from black, pixel for pixel. Every surface here is checked against a second
// surface that is fed the same calls and always renders from black.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qt/ProgramFixture.h"
#include "qt/QtPlatform.h"
#include "qt/QtSurface.h"
#include "qt/ScrollCheck.h"
#include "qt/SinkLink.h"
#include "qt/SurfaceWidget.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

// The surface on its own: a table of frame sequences, each aimed at one way of keeping a band
// that should have been drawn.

struct Mark {
    bool box;
    int x1, y1, x2, y2;
};

// Rows at a pitch of whole rows; `first` is the index of the text the top row shows, so that
// a frame with first + 1 is the one before scrolled up by a row.
struct Frame {
    int first = 0;
    int rows = 9;
    std::vector<Mark> marks = {};
    bool marksFirst = false;
    int xsOffset = 0;       // added to every cell position
    int pitchLess = 0;      // rows this many pixels closer than their band
    bool keepsRows = true;  // whether some row can come from the image as it was
};

class SurfaceFrames : public ::testing::Test {
protected:
    SurfaceFrames()
        : widget_(link_, nullptr),
          tested_(widget_, font()),
          reference_(font()),
          surface_(tested_, reference_.surface()) {
        useFont(font());
    }

    static FontStyle font() {
        FontStyle chosen;
        chosen.family = "Noto Sans Mono CJK JP";
        chosen.pointSize = 10.5;
        return chosen;
    }
    // No Japanese glyphs of its own: those are drawn by Qt's font fallback.
    static FontStyle fallbackFont() {
        FontStyle chosen = font();
        chosen.family = "DejaVu Sans Mono";
        chosen.italic = true;
        chosen.underline = true;
        return chosen;
    }

    void useFont(const FontStyle& chosen) {
        surface_.setFont(chosen);
        cell_ = static_cast<int>(std::nearbyint(tested_.textWidth(u" ")));
        band_ = static_cast<int>(std::nearbyint(tested_.textHeight(u"A")));
        // A bottom row cut in half by the image's edge.
        surface_.setSize(24 * cell_, 8 * band_ + band_ / 2);
    }

    // Row texts that all differ, with double-width characters, descenders, a box glyph whose
    // ink fills its cell and a repeat mark whose ink reaches well beyond the row's band.
    static std::u16string rowText(int index) {
        static const char16_t pieces[] = {u'あ', u'g', u'漢', u'j', u'█', u'〱', u'・', u'y'};
        std::u16string text;
        for (const char c : std::to_string(index)) text.push_back(static_cast<char16_t>(c));
        for (int i = 0; i < 12; ++i) text.push_back(pieces[(index * 3 + i * (index + 1)) % 8]);
        return text;
    }

    void draw(const Frame& frame) {
        const auto drawMarks = [&] {
            for (const Mark& m : frame.marks) {
                if (m.box)
                    surface_.drawBox(m.x1, m.y1, m.x2, m.y2, 0x00FFFF);
                else
                    surface_.drawLine(m.x1, m.y1, m.x2, m.y2, 0xFF8000);
            }
        };
        surface_.clear();
        if (frame.marksFirst) drawMarks();
        for (int r = 0; r < frame.rows; ++r) {
            const std::u16string text = rowText(frame.first + r);
            std::vector<int> xs;
            int x = frame.xsOffset;
            for (const char16_t c : text) {
                xs.push_back(x);
                x += (c == u'あ' || c == u'漢' || c == u'█' || c == u'〱') ? 2 * cell_ : cell_;
            }
            surface_.printRow(r * (band_ - frame.pitchLess), text, xs);
        }
        if (!frame.marksFirst) drawMarks();
    }

    void expectFramesAsFullRedraws();

    void expectSameAsFullRedraw() {
        const QImage& got = std::as_const(widget_).image();
        EXPECT_EQ(firstDifference(got, reference_.image(), band_), "");
    }

    SinkLink link_;
    SurfaceWidget widget_;
    QtSurface tested_;
    FullRedraw reference_;
    MirroredSurface surface_;
    int cell_ = 0;
    int band_ = 0;
};

TEST_F(SurfaceFrames, RowsMovedFromTheShownFrameEqualAFullRedraw) {
    std::vector<FontStyle> fonts = {font(), fallbackFont()};
    // Monospace fonts at sizes whose glyphs are wider or narrower than their cells.
    for (const char* family : {"Noto Sans Mono CJK JP", "DejaVu Sans Mono", "Noto Mono"}) {
        for (const int points : {8, 10, 11, 14, 16, 23}) {
            FontStyle sized;
            sized.family = family;
            sized.pointSize = points;
            fonts.push_back(sized);
        }
    }
    for (const FontStyle& chosen : fonts) {
        SCOPED_TRACE(testing::Message() << chosen.family << " " << chosen.pointSize << " pt");
        useFont(chosen);
        expectFramesAsFullRedraws();
    }
}

void SurfaceFrames::expectFramesAsFullRedraws() {
    const int b = band_;
    // The cursor's box, whose lower edge is the next row's first scanline; a box within a row.
    const Mark boxOnRow3{true, 2 * cell_, 3 * b, 5 * cell_, 4 * b};
    const Mark boxInRow4{true, 2 * cell_, 4 * b + 1, 5 * cell_, 5 * b - 2};
    const Mark lineAtTopOfRow4{false, 0, 4 * b, 20 * cell_, 4 * b};
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"up by one row", {{}, {.first = 1}}},
        {"down by two rows", {{.first = 5}, {.first = 3}}},
        {"a box on a row that moves", {{.marks = {boxOnRow3}}, {.first = 1}}},
        // Kept bands above and below a drawn one, moved further than the gap between them:
        // each move must read its source before another lands on it.
        {"up by two rows past a box", {{.marks = {boxInRow4}}, {.first = 2}}},
        {"down by two rows past a box", {{.first = 2, .marks = {boxInRow4}}, {.first = 0}}},
        {"a box arrives on a kept row", {{}, {.first = 1, .marks = {boxOnRow3}}}},
        {"a line on the edge between two rows",
         {{.marks = {lineAtTopOfRow4}}, {.first = 1}, {.first = 2}}},
        {"the cursor moves, nothing scrolls",
         {{.marks = {boxOnRow3}}, {.marks = {lineAtTopOfRow4}}}},
        {"a box told before the rows over it",
         {{}, {.first = 1, .marks = {boxOnRow3}, .marksFirst = true}}},
        {"the same texts at other cell positions", {{}, {.xsOffset = 1, .keepsRows = false}}},
        {"rows closer than their band", {{}, {.first = 1, .pitchLess = 2, .keepsRows = false}}},
        {"fewer rows after the end", {{}, {.first = 3, .rows = 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        surface_.clear();
        expectSameAsFullRedraw();
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            SCOPED_TRACE(i);
            draw(c.frames[i]);
            expectSameAsFullRedraw();
            if (i > 0) {
                EXPECT_EQ(tested_.lastRender().incremental, c.frames[i].keepsRows);
                EXPECT_EQ(tested_.lastRender().rowsKept > 0, c.frames[i].keepsRows);
            }
        }
    }
}

// What the image holds besides its last frame: drawing told after the frame was rendered, pixels
// written by other hands, rows in an earlier font. None of it may be moved into the next frame.
TEST_F(SurfaceFrames, WhatTheFrameDoesNotDescribeIsNeverMoved) {
    const int xs[] = {0, cell_, 2 * cell_};
    struct Case {
        const char* name;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"a row told over the image", [&] { surface_.printRow(2 * band_, u"WWW", xs); }},
        {"a box told over the image",
         [&] { surface_.drawBox(0, 3 * band_ + 2, 4 * cell_, 3 * band_ + 5, 0xFFFFFF); }},
        {"pixels written into the image",
         [&] {
             widget_.image().setPixel(cell_, 4 * band_ + 3, 0xFFFF0000);
             reference_.image().setPixel(cell_, 4 * band_ + 3, 0xFFFF0000);
         }},
        {"another font",
         [&] {
             FontStyle italic = font();
             italic.italic = true;
             italic.underline = true;
             surface_.setFont(italic);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFont(font());
        draw({});
        expectSameAsFullRedraw();
        c.between();
        expectSameAsFullRedraw();
        draw({.first = 1});
        expectSameAsFullRedraw();
    }
}

// Setting the size keeps what fits and makes the rest black, also of what was told before and
// not yet rendered.
TEST_F(SurfaceFrames, DrawingToldBeforeAResizeIsCutAtTheOldSize) {
    const QSize old = widget_.canvasSize();
    const int xs[] = {old.width() - cell_, old.width()};
    surface_.clear();
    surface_.printRow(0, u"漢漢", xs);
    surface_.drawBox(0, 0, old.width() + 10, band_, 0xFFFFFF);
    surface_.setSize(old.width() + 4 * cell_, old.height());
    const QImage& got = std::as_const(widget_).image();
    EXPECT_EQ(firstDifference(got, reference_.image(), band_), "");
    const int cut = static_cast<int>(std::ceil(old.width() * got.devicePixelRatio()));
    for (int y = 0; y < got.height(); ++y)
        for (int x = cut; x < got.width(); ++x)
            ASSERT_EQ(got.pixel(x, y), 0xFF000000u) << x << "," << y;
}

// Description only until the image is needed: a burst of frames renders once, the last.
TEST_F(SurfaceFrames, FramesAreRenderedOnlyWhenTheImageIsRead) {
    draw({});
    expectSameAsFullRedraw();
    for (int first = 1; first <= 20; ++first) draw({.first = first});
    // A paint renders what is pending, and shows it.
    const QImage painted = widget_.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Had each frame been rendered, the last would have kept rows of the one before it.
    EXPECT_FALSE(tested_.lastRender().incremental);
    EXPECT_EQ(firstDifference(painted, reference_.image(), band_), "");
    expectSameAsFullRedraw();
    draw({.first = 21});
    expectSameAsFullRedraw();
    EXPECT_TRUE(tested_.lastRender().incremental);
}
}  // namespace
}  // namespace veldran
