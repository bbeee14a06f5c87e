// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QFont>

#include "platform/GridText.h"
#include "platform/Platform.h"
#include "platform/ScrollPlan.h"
#include "platform/SurfaceFrame.h"
#include "qt/GlyphPainter.h"
#include "qt/SurfaceWidget.h"

namespace veldran {

class CaretReader;

// The surface over SurfaceWidget. Each call is only noted down; the image is rendered from the
// notes when the widget paints or the image is read. A frame that starts with a clear is drawn
// from the one the image holds: rows that only moved by whole rows are moved, the rest drawn.
class QtSurface final : public Surface,
                        private SurfaceWidget::Drawing,
                        private SurfaceWidget::TextSource {
public:
    // How the last rendering went.
    struct RenderStats {
        bool incremental = false;  // drawn from the frame the image held, not from black
        int shift = 0;             // pixels the kept rows moved down by
        int rowsKept = 0;          // rows moved (or left in place) rather than drawn
        int rowsDrawn = 0;
    };

    // The grid's surface renders the masks of the whole code page ahead; the hex pane's draws only
    // hexadecimal digits. Screen readers read either as its rows.
    enum class Role { Grid, HexPane };

    QtSurface(SurfaceWidget& widget, const FontStyle& font, Role role = Role::Grid);
    QtSurface(const QtSurface&) = delete;
    QtSurface& operator=(const QtSurface&) = delete;

    void clear() override;
    void printRow(int y, std::u16string_view text, std::span<const int> xs) override;
    void drawLine(int x1, int y1, int x2, int y2, Colour colour) override;
    void drawBox(int x1, int y1, int x2, int y2, Colour colour) override;
    [[nodiscard]] double textWidth(std::u16string_view text) const override;
    [[nodiscard]] double textHeight(std::u16string_view text) const override;
    [[nodiscard]] FontStyle font() const override { return style_; }
    void setFont(const FontStyle& font) override;
    void setSize(int width, int height) override;
    void setLeft(int x) override;
    [[nodiscard]] int width() const override;
    [[nodiscard]] int height() const override;
    void setTextMarks(const TextMarks& marks) override;
    void setTakesEveryKey(bool on) override;

    [[nodiscard]] const RenderStats& lastRender() const { return stats_; }

private:
    void renderInto(QImage& image) override;
    void imageTouched() override { shownKnown_ = false; }
    [[nodiscard]] const GridText& gridText() override;
    [[nodiscard]] GridText describeText() const;

    void renderWhole(QImage& image);
    [[nodiscard]] bool renderFromShown(QImage& image);
    // The frame's rows and marks in the order told; rows with `skip` set are left out.
    void drawFrame(QImage& image, const SurfaceFrame& frame, const std::vector<char>* skip);
    void drawMark(QImage& image, const SurfaceFrame::Mark& mark) const;
    void addMark(const SurfaceFrame::Mark& mark);

    SurfaceWidget& widget_;
    FontStyle style_;
    QColor textColour_;
    GlyphPainter glyphs_;
    SurfaceFrame pending_;     // told since the image was last rendered
    SurfaceFrame shown_;       // what the image holds, told since its last clear
    bool shownKnown_ = false;  // whether the image holds exactly shown_, in the current font
    ScrollPlan plan_;
    RenderStats stats_;
    TextMarks marks_;
    // The text of the last redraw, once asked for, or kept up to date while assistive tools
    // listen; it is what they were last told.
    GridText text_;
    bool textKnown_ = false;
    CaretReader* caretReader_ = nullptr;  // a child of the widget
};

}  // namespace veldran
