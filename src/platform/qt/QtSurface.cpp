#include "platform/qt/QtSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

#include "platform/qt/FontChoice.h"
#include "platform/qt/SurfaceWidget.h"

namespace veldran {

namespace {

QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

}  // namespace

QtSurface::QtSurface(SurfaceWidget& widget, const FontSpec& font)
    : widget_(widget), glyphs_(toQFont(font)) {
    setFont(font);
}

void QtSurface::clear() {
    widget_.image().fill(Qt::black);
    widget_.update();
}

void QtSurface::printRow(int y, std::u16string_view text, std::span<const int> xs) {
    QImage& image = widget_.image();
    if (image.isNull() || text.empty() || xs.empty()) return;
    if (y >= image.height() || y < -2 * lineHeight_) return;
    glyphs_.paintRow(image, y, text, xs, textColour_);
    // Italic overhang and the fallback's wider glyphs may reach past the last cell.
    widget_.update(0, y - lineHeight_, image.width(), 3 * lineHeight_);
}

void QtSurface::drawLine(int x1, int y1, int x2, int y2, Colour colour) {
    QImage& image = widget_.image();
    if (image.isNull()) return;
    {
        QPainter painter(&image);
        QPen pen(toQColor(colour), 0);
        // Like a line drawn "towards" its end point: the end pixel is not set.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(x1, y1, x2, y2);
    }
    widget_.update(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                         QPoint(std::max(x1, x2), std::max(y1, y2))));
}

void QtSurface::drawBox(int x1, int y1, int x2, int y2, Colour colour) {
    QImage& image = widget_.image();
    if (image.isNull()) return;
    // Edges beyond the image stay beyond it (at -1 or the size), so clamping changes nothing
    // that shows and keeps the arithmetic small.
    const auto clampX = [&](int x) { return std::clamp(x, -1, image.width()); };
    const auto clampY = [&](int y) { return std::clamp(y, -1, image.height()); };
    const QRect box(QPoint(clampX(std::min(x1, x2)), clampY(std::min(y1, y2))),
                    QPoint(clampX(std::max(x1, x2)), clampY(std::max(y1, y2))));
    const QColor c = toQColor(colour);
    {
        QPainter painter(&image);
        painter.fillRect(box.left(), box.top(), box.width(), 1, c);
        painter.fillRect(box.left(), box.bottom(), box.width(), 1, c);
        painter.fillRect(box.left(), box.top(), 1, box.height(), c);
        painter.fillRect(box.right(), box.top(), 1, box.height(), c);
    }
    widget_.update(box);
}

double QtSurface::textWidth(std::u16string_view text) const {
    return QFontMetricsF(glyphs_.font()).horizontalAdvance(toQString(text));
}

double QtSurface::textHeight(std::u16string_view) const {
    return QFontMetricsF(glyphs_.font()).height();
}

void QtSurface::setFont(const FontSpec& font) {
    spec_ = font;
    textColour_ = toQColor(font.colour);
    glyphs_.setFont(toQFont(font));
    lineHeight_ = static_cast<int>(std::ceil(QFontMetricsF(glyphs_.font()).height()));
}

void QtSurface::setSize(int width, int height) {
    widget_.resizeCanvas(width, height);
}

int QtSurface::width() const {
    return widget_.width();
}

int QtSurface::height() const {
    return widget_.height();
}

}  // namespace veldran
