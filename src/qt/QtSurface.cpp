// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtSurface.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "qt/CaretReading.h"
#include "qt/FontChoice.h"
#include "qt/GridAccessible.h"
#include "qt/SurfaceWidget.h"

namespace veldran {

namespace {

QString toQString(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Edges beyond the image stay beyond it (at -1 or the size), so clamping changes nothing that
// shows and keeps the arithmetic small.
QRect markRect(const SurfaceFrame::Mark& mark, QSize size) {
    const auto clampX = [&](int x) { return std::clamp(x, -1, size.width()); };
    const auto clampY = [&](int y) { return std::clamp(y, -1, size.height()); };
    return {QPoint(clampX(std::min(mark.x1, mark.x2)), clampY(std::min(mark.y1, mark.y2))),
            QPoint(clampX(std::max(mark.x1, mark.x2)), clampY(std::max(mark.y1, mark.y2)))};
}

}  // namespace

QtSurface::QtSurface(SurfaceWidget& widget, const FontStyle& font, Role role)
    : widget_(widget), glyphs_(toQFont(font), role == Role::Grid) {
    setFont(font);
    widget_.setDrawing(this);
    widget_.setTextSource(this);
    caretReader_ = new CaretReader(
        widget_, role == Role::Grid ? CaretReader::Pane::Grid : CaretReader::Pane::Hex);
}

void QtSurface::clear() {
    pending_.reset(true);
    widget_.update();
}

void QtSurface::printRow(int y, std::u16string_view text, std::span<const int> xs) {
    const std::size_t count = std::min(text.size(), xs.size());
    const QSize size = widget_.canvasSize();
    const int band = glyphs_.lineHeight();
    if (count == 0 || size.isEmpty() || y >= size.height() || qint64(y) + band <= 0) return;
    pending_.addRow(y, text.substr(0, count), xs.first(count));
    if (!pending_.cleared()) widget_.update(0, y, size.width(), band);
}

void QtSurface::drawLine(int x1, int y1, int x2, int y2, Colour colour) {
    addMark({.box = false, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .colour = colour});
}

void QtSurface::drawBox(int x1, int y1, int x2, int y2, Colour colour) {
    addMark({.box = true, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .colour = colour});
}

void QtSurface::addMark(const SurfaceFrame::Mark& mark) {
    const QSize size = widget_.canvasSize();
    if (size.isEmpty()) return;
    pending_.addMark(mark);
    if (!pending_.cleared()) widget_.update(markRect(mark, size));
}

void QtSurface::drawMark(QImage& image, const SurfaceFrame::Mark& mark) const {
    const QColor c = toQColor(mark.colour);
    QPainter painter(&image);
    if (mark.box) {
        const QRect box = markRect(mark, widget_.canvasSize());
        painter.fillRect(box.left(), box.top(), box.width(), 1, c);
        painter.fillRect(box.left(), box.bottom(), box.width(), 1, c);
        painter.fillRect(box.left(), box.top(), 1, box.height(), c);
        painter.fillRect(box.right(), box.top(), 1, box.height(), c);
    } else {
        QPen pen(c, 0);
        // Like a line drawn "towards" its end point: the end pixel is not set.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLine(mark.x1, mark.y1, mark.x2, mark.y2);
    }
}

void QtSurface::renderInto(QImage& image) {
    if (!pending_.cleared() && pending_.empty()) return;
    stats_ = {};
    // shown_ keeps every row told since the last clear, whatever the image holds: it is also
    // the text of the grid.
    if (image.isNull()) {
        shownKnown_ = false;
    } else if (pending_.cleared()) {
        if (!shownKnown_ || !renderFromShown(image)) renderWhole(image);
        shownKnown_ = true;
    } else {
        drawFrame(image, pending_, nullptr);
        stats_.rowsDrawn = static_cast<int>(pending_.rows().size());
    }
    if (pending_.cleared())
        std::swap(shown_, pending_);
    else
        shown_.append(pending_);
    pending_.reset(false);
}

void QtSurface::renderWhole(QImage& image) {
    image.fill(Qt::black);
    drawFrame(image, pending_, nullptr);
    stats_.rowsDrawn = static_cast<int>(pending_.rows().size());
}

bool QtSurface::renderFromShown(QImage& image) {
    // Rows are moved by whole scanlines of the image: a fractional device pixel ratio would put
    // the edges of their bands inside them.
    const qreal ratio = image.devicePixelRatio();
    const int scale = static_cast<int>(ratio);
    if (image.format() != QImage::Format_RGB32 || scale != ratio ||
        !planScroll(shown_, pending_, glyphs_.lineHeight(), widget_.canvasSize().height(), plan_))
        return false;
    uchar* const bits = image.bits();
    const qsizetype perLine = image.bytesPerLine() * scale;  // per scanline of the plan
    const auto move = [&](const ScanSpan& to) {
        std::memmove(bits + to.top * perLine, bits + (to.top - plan_.shift) * perLine,
                     static_cast<std::size_t>((to.bottom - to.top) * perLine));
    };
    // Sources are read before anything lands on them: going down, start at the bottom.
    if (plan_.shift > 0)
        std::for_each(plan_.moves.rbegin(), plan_.moves.rend(), move);
    else
        std::for_each(plan_.moves.begin(), plan_.moves.end(), move);
    for (const ScanSpan& span : plan_.redraw)
        for (int y = span.top * scale; y < std::min(span.bottom * scale, image.height()); ++y)
            std::fill_n(reinterpret_cast<quint32*>(bits + y * image.bytesPerLine()), image.width(),
                        0xFF000000u);
    drawFrame(image, pending_, &plan_.kept);
    stats_.incremental = true;
    stats_.shift = plan_.shift;
    stats_.rowsKept = plan_.keptRows;
    stats_.rowsDrawn = static_cast<int>(pending_.rows().size()) - plan_.keptRows;
    return true;
}

void QtSurface::drawFrame(QImage& image, const SurfaceFrame& frame, const std::vector<char>* skip) {
    const auto rows = frame.rows();
    std::size_t next = 0;
    const auto rowsUpTo = [&](std::size_t end) {
        for (; next < end; ++next) {
            if (skip != nullptr && (*skip)[next] != 0) continue;
            const SurfaceFrame::Row& row = rows[next];
            glyphs_.paintRow(image, row.y, row.text, row.xs, textColour_);
        }
    };
    for (const SurfaceFrame::Mark& mark : frame.marks()) {
        rowsUpTo(mark.rowsBefore);
        drawMark(image, mark);
    }
    rowsUpTo(rows.size());
}

double QtSurface::textWidth(std::u16string_view text) const {
    return QFontMetricsF(glyphs_.font()).horizontalAdvance(toQString(text));
}

double QtSurface::textHeight(std::u16string_view) const {
    return QFontMetricsF(glyphs_.font()).height();
}

void QtSurface::setFont(const FontStyle& font) {
    // What was told so far is drawn in the font it was told in; the image then holds rows in a
    // font no longer current, which nothing later may keep.
    widget_.bringUpToDate();
    shownKnown_ = false;
    style_ = font;
    textColour_ = toQColor(font.colour);
    glyphs_.setFont(toQFont(font));
}

void QtSurface::setSize(int width, int height) {
    widget_.resizeCanvas(width, height);
}

void QtSurface::setLeft(int x) {
    widget_.move(x, widget_.y());
}

int QtSurface::width() const {
    return widget_.width();
}

int QtSurface::height() const {
    return widget_.height();
}

// Called at the end of every redraw. Without a listener nothing is built, so that scrolling
// costs what it did.
void QtSurface::setTextMarks(const TextMarks& marks) {
    marks_ = marks;
    if (!QAccessible::isActive()) {
        textKnown_ = false;
        return;
    }
    // Listeners read the interface while they are told, so the new text is in place first.
    const GridText before = std::exchange(text_, describeText());
    announceGridChange(&widget_, textKnown_ ? &before : nullptr, text_);
    textKnown_ = true;
    caretReader_->redrawn();
}

const GridText& QtSurface::gridText() {
    if (!textKnown_) {
        text_ = describeText();
        textKnown_ = true;
    }
    return text_;
}

// The rows told since the last clear: those already rendered, then those still pending.
GridText QtSurface::describeText() const {
    std::vector<const SurfaceFrame::Row*> rows;
    if (!pending_.cleared())
        for (const SurfaceFrame::Row& row : shown_.rows()) rows.push_back(&row);
    for (const SurfaceFrame::Row& row : pending_.rows()) rows.push_back(&row);
    return GridText(rows, marks_, widget_.canvasSize().width(), widget_.canvasSize().height(),
                    glyphs_.cellWidth(), glyphs_.lineHeight());
}

void QtSurface::setTakesEveryKey(bool on) {
    if (widget_.takesEveryKey() != on) widget_.setTakesEveryKey(on);
}

}  // namespace veldran
