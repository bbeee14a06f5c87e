// SPDX-License-Identifier: GPL-3.0-or-later

// The program itself, scrolled with the slider's keys and the wheel over the grid, with the
// cursor and a selection on screen, in three fonts. The bytes hold a double-width pair across
// every other row boundary, so that pairs cross the view's top and bottom edges as it scrolls.

#include "qt/ScrollCheck.h"

namespace veldran {
namespace {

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
    [[nodiscard]] Notifier& notifier() override { return real_.notifier(); }
    [[nodiscard]] HexPane& hexPane() override { return real_.hexPane(); }
    [[nodiscard]] Inspector& inspector() override { return real_.inspector(); }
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
            const std::int64_t top = s().TopRow;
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
