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

#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtSurface.h"
#include "platform/qt/SinkLink.h"
#include "platform/qt/SurfaceWidget.h"
#include "qt/ProgramFixture.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

// A surface that renders every frame from black: reading its image for writing forgets what
// it holds, so the next rendering cannot start from it.
class FullRedraw {
public:
    explicit FullRedraw(const FontStyle& font) : widget_(link_, nullptr), surface_(widget_, font) {}

    Surface& surface() { return surface_; }
    QImage& image() {
        QImage& image = widget_.image();
        EXPECT_FALSE(surface_.lastRender().incremental);
        return image;
    }

private:
    SinkLink link_;
    SurfaceWidget widget_;
    QtSurface surface_;
};

// Every call to both surfaces; what is measured comes from the first.
class MirroredSurface final : public Surface {
public:
    MirroredSurface(Surface& tested, Surface& reference) : tested_(tested), reference_(reference) {}

    void clear() override {
        tested_.clear();
        reference_.clear();
    }
    void printRow(int y, std::u16string_view text, std::span<const int> xs) override {
        tested_.printRow(y, text, xs);
        reference_.printRow(y, text, xs);
    }
    void drawLine(int x1, int y1, int x2, int y2, Colour colour) override {
        tested_.drawLine(x1, y1, x2, y2, colour);
        reference_.drawLine(x1, y1, x2, y2, colour);
    }
    void drawBox(int x1, int y1, int x2, int y2, Colour colour) override {
        tested_.drawBox(x1, y1, x2, y2, colour);
        reference_.drawBox(x1, y1, x2, y2, colour);
    }
    [[nodiscard]] double textWidth(std::u16string_view text) const override {
        return tested_.textWidth(text);
    }
    [[nodiscard]] double textHeight(std::u16string_view text) const override {
        return tested_.textHeight(text);
    }
    [[nodiscard]] FontStyle font() const override { return tested_.font(); }
    void setFont(const FontStyle& font) override {
        tested_.setFont(font);
        reference_.setFont(font);
    }
    void setSize(int width, int height) override {
        tested_.setSize(width, height);
        reference_.setSize(width, height);
    }
    [[nodiscard]] int width() const override { return tested_.width(); }
    [[nodiscard]] int height() const override { return tested_.height(); }
    void setTextMarks(const TextMarks& marks) override {
        tested_.setTextMarks(marks);
        reference_.setTextMarks(marks);
    }
    void setTakesEveryKey(bool on) override { tested_.setTakesEveryKey(on); }

private:
    Surface& tested_;
    Surface& reference_;
};

// The first difference between two images, or nothing when they are equal.
std::string firstDifference(const QImage& got, const QImage& want, int bandHeight) {
    if (got.size() != want.size() || got.format() != want.format()) return "sizes differ";
    for (int y = 0; y < got.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            if (a[x] != b[x])
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " (row " +
                       std::to_string(y / bandHeight) + ")";
        }
    }
    return {};
}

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

// The program itself, scrolled with the slider's keys and the wheel over the grid, with the
// cursor and a selection on screen, in three fonts. The bytes hold a double-width pair across
// every other row boundary, so that pairs cross the view's top and bottom edges as it scrolls.

class DialogsWithFont final : public Dialogs {
public:
    explicit DialogsWithFont(Dialogs& real) : real_(real), font_(real.font()) {}
    void answer(const FontStyle& font) { answer_ = font; }

    void setFileDialogTitle(const std::string& title) override { real_.setFileDialogTitle(title); }
    void setFont(const FontStyle& font) override { font_ = font; }
    [[nodiscard]] FontStyle font() const override { return font_; }
    [[nodiscard]] std::optional<std::string> showOpen() override { return real_.showOpen(); }
    [[nodiscard]] std::optional<std::string> showOpenToSave() override {
        return real_.showOpenToSave();
    }
    [[nodiscard]] std::optional<std::string> showSave() override { return real_.showSave(); }
    [[nodiscard]] bool showFont() override {
        if (!answer_) return false;
        font_ = *answer_;
        return true;
    }
    [[nodiscard]] std::string inputBox(const std::string& prompt, const std::string& title,
                                       const std::string& defaultAnswer) override {
        return real_.inputBox(prompt, title, defaultAnswer);
    }

private:
    Dialogs& real_;
    FontStyle font_;
    std::optional<FontStyle> answer_;
};

// The Qt platform, with the surface mirrored into a full redraw and a scripted font dialog.
class MirroredPlatform final : public Platform {
public:
    explicit MirroredPlatform(QtPlatform& real)
        : real_(real),
          reference_(real.surface().font()),
          surface_(real.surface(), reference_.surface()),
          dialogs_(real.dialogs()) {}

    DialogsWithFont& fontDialog() { return dialogs_; }
    FullRedraw& reference() { return reference_; }

    [[nodiscard]] MainWindow& window() override { return real_.window(); }
    [[nodiscard]] Surface& surface() override { return surface_; }
    [[nodiscard]] Slider& slider() override { return real_.slider(); }
    [[nodiscard]] StatusBar& statusBar() override { return real_.statusBar(); }
    [[nodiscard]] Menus& menus() override { return real_.menus(); }
    [[nodiscard]] Timer& loadTimer() override { return real_.loadTimer(); }
    [[nodiscard]] Dialogs& dialogs() override { return dialogs_; }
    [[nodiscard]] MessageBox& messageBox() override { return real_.messageBox(); }
    [[nodiscard]] Beep& beep() override { return real_.beep(); }
    [[nodiscard]] Clipboard& clipboard() override { return real_.clipboard(); }
    void setEventSink(WindowEvents* sink) override { real_.setEventSink(sink); }

private:
    QtPlatform& real_;
    FullRedraw reference_;
    MirroredSurface surface_;
    DialogsWithFont dialogs_;
};

// Bytes of every kind the grid shows.
std::string gridBytes(std::size_t size) {
    std::mt19937 rng(11);
    std::string bytes;
    const auto byte = [&](int lo, int hi) {
        bytes.push_back(static_cast<char>(lo + static_cast<int>(rng() % (hi - lo + 1))));
    };
    while (bytes.size() < size) {
        switch (rng() % 8) {
            case 0:  // hiragana
                byte(0x82, 0x82);
                byte(0x9F, 0xF1);
                break;
            case 1:  // kanji
                byte(0x88, 0x9F);
                byte(0x80, 0xFC);
                break;
            case 2:  // control codes, unmapped bytes, half-width kana
                byte(0x00, 0x1F);
                byte(0xA0, 0xFF);
                break;
            case 3:  // a lead byte whose trail makes no character
                byte(0x85, 0x85);
                byte(0x40, 0x40);
                break;
            default:
                byte(0x20, 0x7E);
        }
    }
    bytes.resize(size);
    return bytes;
}

class ProgramScroll : public test::ProgramFixture {
protected:
    ProgramScroll()
        : ProgramFixture(
              {.over = [](QtPlatform& qt) { return std::make_unique<MirroredPlatform>(qt); }}) {}

    void SetUp() override {
        start();
        QMainWindow* window = platform.mainWindowWidget();
        window->resize(640, 420);
        ASSERT_NO_FATAL_FAILURE(showWindow());
        // A bottom row cut by the grid's lower edge.
        const int cut = s().AreaHeight % s().CellHeight;
        window->resize(window->width(), window->height() + s().CellHeight / 2 - cut);
        QTest::qWait(20);
        EXPECT_NE(s().AreaHeight % s().CellHeight, 0);

        loadWhole("grid.bin", gridBytes(40000));
        // The load fits the window's width to the file, so the pairs go in after it.
        const std::int64_t cols = s().Cols;
        for (std::int64_t r = 2; r * cols < s().LastIndex(); r += 2) {
            s().DataBuffer[static_cast<std::size_t>(r * cols - 1)] = 0x82;
            s().DataBuffer[static_cast<std::size_t>(r * cols)] = 0xA0;
        }
        form.resized();
        expectSameAsFullRedraw();
    }

    MirroredPlatform& mirrored() { return static_cast<MirroredPlatform&>(*wrapper); }
    QtSurface& tested() { return static_cast<QtSurface&>(platform.surface()); }
    const SurfaceWidget& testedWidget() {
        return *static_cast<const SurfaceWidget*>(platform.surfaceWidget());
    }

    void key(Qt::Key k) { QTest::keyClick(platform.sliderWidget(), k); }
    void wheel(int notches) {
        QWidget* grid = platform.surfaceWidget();
        const QPointF at(grid->width() / 2.0, grid->height() / 2.0);
        QWheelEvent event(at, grid->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid, &event);
    }
    // Row and column on screen.
    void click(int row, int col, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint at(col * s().CellWidth + s().CellWidth / 2,
                        row * s().CellHeight + s().CellHeight / 2);
        // The press acts where the pointer last moved to.
        QTest::mouseMove(platform.surfaceWidget(), at);
        QTest::mouseClick(platform.surfaceWidget(), Qt::LeftButton, modifiers, at);
        EXPECT_EQ(s().Markers[modifiers & Qt::ShiftModifier ? 1 : 0].Row, s().TopRow + row);
    }

    struct Step {
        const char* name;
        std::function<void()> act;
        bool oneRow;  // a scroll by one row, which must keep rows
    };

    // Each step renders the grid's image from what it held, and must equal a full redraw.
    void runSteps(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(testing::Message() << step.name << " at top row " << s().TopRow);
            const std::int32_t top = s().TopRow;
            step.act();
            expectSameAsFullRedraw();
            const QtSurface::RenderStats stats = tested().lastRender();
            if (step.oneRow) {
                EXPECT_EQ(std::abs(s().TopRow - top), 1);
                EXPECT_TRUE(stats.incremental);
                EXPECT_EQ(stats.shift, (top - s().TopRow) * s().CellHeight);
                EXPECT_GT(stats.rowsKept, 0);
            }
        }
    }

    void expectSameAsFullRedraw() {
        const QImage& got = testedWidget().image();
        EXPECT_EQ(firstDifference(got, mirrored().reference().image(), s().CellHeight), "");
    }

    std::vector<Step> scrolls() {
        return {
            {"down a row", [&] { key(Qt::Key_Down); }, true},
            {"down a row", [&] { key(Qt::Key_Down); }, true},
            {"down a row", [&] { key(Qt::Key_Down); }, true},
            {"up a row", [&] { key(Qt::Key_Up); }, true},
            {"wheel down", [&] { wheel(1); }, false},
            {"wheel up", [&] { wheel(-1); }, false},
            {"cursor", [&] { click(2, 5); }, false},
            {"cursor to another row", [&] { click(6, 1); }, false},
            // Kept rows on both sides of the cursor's, moved further than its two rows.
            {"wheel down past the cursor", [&] { wheel(1); }, false},
            {"wheel up past the cursor", [&] { wheel(-1); }, false},
            {"selection end two rows below", [&] { click(8, 9, Qt::ShiftModifier); }, false},
            {"down a row", [&] { key(Qt::Key_Down); }, true},
            {"up a row", [&] { key(Qt::Key_Up); }, true},
            {"wheel down", [&] { wheel(1); }, false},
            {"wheel down: the markers leave the top", [&] { wheel(1); }, false},
            {"up a row", [&] { key(Qt::Key_Up); }, true},
            {"wheel up", [&] { wheel(-1); }, false},
            {"up a row", [&] { key(Qt::Key_Up); }, true},
            {"page down", [&] { key(Qt::Key_PageDown); }, false},
            {"down a row", [&] { key(Qt::Key_Down); }, true},
            {"page up", [&] { key(Qt::Key_PageUp); }, false},
            {"cursor", [&] { click(3, 2); }, false},
            {"a selection within one row", [&] { click(3, 12, Qt::ShiftModifier); }, false},
            {"down a row", [&] { key(Qt::Key_Down); }, true},
            {"up a row", [&] { key(Qt::Key_Up); }, true},
            {"up a row", [&] { key(Qt::Key_Up); }, true},
            {"markers cleared",
             [&] {
                 QTest::mouseDClick(platform.surfaceWidget(), Qt::LeftButton);
                 EXPECT_FALSE(s().Markers[0].Active);
             },
             false},
            {"down a row", [&] { key(Qt::Key_Down); }, true},
        };
    }

    void chooseFont(const FontStyle& font) {
        mirrored().fontDialog().answer(font);
        form.menuClick(MenuId::Edit, edit_item::kFont);
        ASSERT_EQ(platform.surface().font(), font);
        expectSameAsFullRedraw();
    }
};

TEST_F(ProgramScroll, EachScrollEqualsAFullRedrawOfTheSameFrame) {
    runSteps(scrolls());
    const FontStyle plain = platform.surface().font();
    struct FontCase {
        std::string name;
        FontStyle font;
    };
    FontStyle italic = plain;
    italic.italic = true;
    italic.underline = true;
    FontStyle fallback = plain;  // no Japanese glyphs: those go through Qt's font fallback
    fallback.family = "DejaVu Sans Mono";
    fallback.italic = true;
    fallback.strikeOut = true;
    fallback.colour = 0x40C0FF;
    std::vector<FontCase> cases = {FontCase{"italic, underlined", italic},
                                   FontCase{"oblique, struck out, fallback glyphs", fallback}};
    // The sizes the font dialog now takes as they are, in fonts with and without Japanese.
    for (const auto& [family, points] :
         {std::pair{"Noto Mono", 10}, std::pair{"DejaVu Sans Mono", 11},
          std::pair{"Noto Sans Mono CJK JP", 14}, std::pair{"DejaVu Sans Mono", 16}}) {
        FontStyle sized = plain;
        sized.family = family;
        sized.pointSize = points;
        cases.push_back({std::string(family) + " " + std::to_string(points) + " pt", sized});
    }
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        chooseFont(c.font);
        runSteps(scrolls());
    }
}

}  // namespace
}  // namespace veldran
