#pragma once

#include <QColor>
#include <QFont>

#include "platform/Platform.h"
#include "platform/qt/GlyphPainter.h"

namespace veldran {

class SurfaceWidget;

class QtSurface final : public Surface {
public:
    QtSurface(SurfaceWidget& widget, const FontSpec& font);

    void clear() override;
    void printRow(int y, std::u16string_view text, std::span<const int> xs) override;
    void drawLine(int x1, int y1, int x2, int y2, Colour colour) override;
    void drawBox(int x1, int y1, int x2, int y2, Colour colour) override;
    [[nodiscard]] double textWidth(std::u16string_view text) const override;
    [[nodiscard]] double textHeight(std::u16string_view text) const override;
    [[nodiscard]] FontSpec font() const override { return spec_; }
    void setFont(const FontSpec& font) override;
    void setSize(int width, int height) override;
    [[nodiscard]] int width() const override;
    [[nodiscard]] int height() const override;

private:
    SurfaceWidget& widget_;
    FontSpec spec_;
    QColor textColour_;
    GlyphPainter glyphs_;
    int lineHeight_ = 0;
};

}  // namespace veldran
