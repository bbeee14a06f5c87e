// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/SurfaceWidget.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "qt/FileDrop.h"
#include "qt/InputBits.h"
#include "qt/KeyMap.h"
#include "qt/SinkLink.h"

namespace veldran {

namespace {

bool carriesFiles(const QMimeData* data) {
    return data != nullptr && (data->hasUrls() || data->hasFormat(QStringLiteral("text/uri-list")));
}

// A drop only reads the names: it is a copy whatever the source proposes, so that a source that
// deletes what it moved never deletes the file.
void acceptAsCopy(QDropEvent& event) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

// A key by the platform's scan code, which tells apart keys that give one code (the two
// Shifts, the two Ctrls); by its virtual key where the platform gives no scan code. A press and
// its auto-repeats are one key.
qint64 pressedKey(const QKeyEvent& event) {
    if (event.nativeScanCode() != 0) return qint64{1} << 32 | event.nativeScanCode();
    return virtualKeyFor(event);
}

// Left, Right, Home or End by itself.
bool movesByCharacter(const QKeyEvent& event) {
    const Qt::KeyboardModifiers held =
        event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const int key = event.key();
    return held == Qt::NoModifier && (key == Qt::Key_Left || key == Qt::Key_Right ||
                                      key == Qt::Key_Home || key == Qt::Key_End);
}

}  // namespace

// A 1-pixel line in the highlight colour along the grid's edge, laid over it as a sibling; a
// QFocusFrame, which assistive tools do not see as an object of its own. Clicks and drops go
// through it to the grid.
class EdgeFrame final : public QFocusFrame {
public:
    explicit EdgeFrame(QWidget* parent) : QFocusFrame(parent) {
        setAcceptDrops(false);
        hide();
    }

    // QFocusFrame takes the resize events for itself, so the mask is set here.
    void cover(const QRect& grid) {
        setGeometry(grid);
        QRegion edge(rect());
        if (width() > 2 && height() > 2) edge -= QRegion(rect().adjusted(1, 1, -1, -1));
        setMask(edge);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), palette().color(QPalette::Highlight));
    }
};

SurfaceWidget::SurfaceWidget(SinkLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    if (parent != nullptr) focusFrame_ = new EdgeFrame(parent);
    resizeCanvas(0, 0);
}

QImage& SurfaceWidget::image() {
    bringUpToDate();
    if (drawing_ != nullptr) drawing_->imageTouched();
    return image_;
}

const QImage& SurfaceWidget::image() const {
    bringUpToDate();
    return image_;
}

void SurfaceWidget::bringUpToDate() const {
    if (drawing_ != nullptr) drawing_->renderInto(image_);
}

void SurfaceWidget::resizeCanvas(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    resize(width, height);
    const qreal scale = devicePixelRatioF();
    if (canvasSize_ == QSize(width, height) &&
        (image_.isNull() || image_.devicePixelRatio() == scale))
        return;
    // What was described so far was drawn at the old size, and is cut as the image is.
    bringUpToDate();
    QImage next;
    if (width > 0 && height > 0) {
        next = QImage(static_cast<int>(std::ceil(width * scale)),
                      static_cast<int>(std::ceil(height * scale)), QImage::Format_RGB32);
        next.setDevicePixelRatio(scale);
        // The image is in the program's pixels; text sized in points must come out as on screen.
        const int dotsPerMeter = static_cast<int>(std::lround(logicalDpiY() / 0.0254));
        next.setDotsPerMeterX(dotsPerMeter);
        next.setDotsPerMeterY(dotsPerMeter);
        next.fill(Qt::black);
        if (!image_.isNull()) {
            QPainter painter(&next);
            painter.drawImage(0, 0, image_);
        }
    }
    image_ = std::move(next);
    canvasSize_ = QSize(width, height);
    if (drawing_ != nullptr) drawing_->imageTouched();
    update();
}

void SurfaceWidget::paintEvent(QPaintEvent* event) {
    bringUpToDate();
    QPainter painter(this);
    const QRect area = event->rect();
    if (image_.isNull())
        painter.fillRect(area, Qt::black);
    else
        painter.drawImage(QRectF(area), image_,
                          QRectF(QRectF(area).topLeft() * image_.devicePixelRatio(),
                                 QSizeF(area.size()) * image_.devicePixelRatio()));
}

void SurfaceWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const int buttons = buttonMaskFor(event->buttons());
    const int shift = shiftMaskFor(event->modifiers());
    link_.send([&](WindowEvents& sink) {
        const auto x = static_cast<float>(at.x());
        const auto y = static_cast<float>(at.y());
        if (hexPane_)
            sink.hexMouseMove(buttons, shift, x, y);
        else
            sink.surfaceMouseMove(buttons, shift, x, y);
    });
}

void SurfaceWidget::mousePressEvent(QMouseEvent* event) {
    lastKeyMovedByCharacter_ = false;
    const int button = buttonMaskFor(event->button());
    if (button == 0) {
        event->ignore();
        return;
    }
    const QPointF at = event->position();
    const int shift = shiftMaskFor(event->modifiers());
    link_.send([&](WindowEvents& sink) {
        sink.surfaceMouseDown(button, shift, static_cast<float>(at.x()),
                              static_cast<float>(at.y()));
    });
}

// The second press of a double click is only the double click, never a second mouse-down.
void SurfaceWidget::mouseDoubleClickEvent(QMouseEvent*) {
    link_.send([](WindowEvents& sink) { sink.surfaceDoubleClick(); });
}

// A press that a menu shortcut takes (Ctrl+Z) reaches the grid only as this offer, before the
// shortcut runs; it still counts as pressed here.
bool SurfaceWidget::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && takesEveryKey_) {
        pressedHere_.insert(pressedKey(*static_cast<QKeyEvent*>(event)));
    }
    return QWidget::event(event);
}

// Auto-repeats included: a held arrow key keeps moving the cursor.
void SurfaceWidget::keyPressEvent(QKeyEvent* event) {
    lastKeyMovedByCharacter_ = movesByCharacter(*event);
    const int key = virtualKeyFor(*event);
    const int shift = shiftMaskFor(event->modifiers());
    if (takesEveryKey_) pressedHere_.insert(pressedKey(*event));
    link_.send([&](WindowEvents& sink) {
        if (hexPane_)
            sink.hexKeyDown(key, shift);
        else
            sink.surfaceKeyDown(key, shift);
    });
}

void SurfaceWidget::keyReleaseEvent(QKeyEvent* event) {
    if (event->isAutoRepeat()) return;
    const int key = virtualKeyFor(*event);
    if (takesEveryKey_ && !pressedHere_.remove(pressedKey(*event))) return;
    const int shift = shiftMaskFor(event->modifiers());
    link_.send([&](WindowEvents& sink) { sink.surfaceKeyUp(key, shift); });
}

// Refusing to move the focus makes QWidget::event hand Tab and Shift+Tab to keyPressEvent.
bool SurfaceWidget::focusNextPrevChild(bool next) {
    if (takesEveryKey_) return false;
    return QWidget::focusNextPrevChild(next);
}

// Only the frame changes with the focus: the image needs no repaint.
void SurfaceWidget::focusInEvent(QFocusEvent*) {
    lastKeyMovedByCharacter_ = false;
    if (focusFrame_ == nullptr) return;
    focusFrame_->cover(geometry());
    focusFrame_->raise();
    focusFrame_->show();
}

// Keys still held go with the focus: their releases come elsewhere, or long after.
void SurfaceWidget::focusOutEvent(QFocusEvent*) {
    pressedHere_.clear();
    if (focusFrame_ != nullptr) focusFrame_->hide();
    if (hexPane_) link_.send([](WindowEvents& sink) { sink.hexFocusOut(); });
}

void SurfaceWidget::moveEvent(QMoveEvent*) {
    if (focusFrame_ != nullptr) focusFrame_->cover(geometry());
}

void SurfaceWidget::resizeEvent(QResizeEvent*) {
    if (focusFrame_ != nullptr) focusFrame_->cover(geometry());
}

void SurfaceWidget::wheelEvent(QWheelEvent* event) {
    if (wheelTarget_ == nullptr) {
        event->ignore();
        return;
    }
    QWheelEvent forwarded(event->position(), event->globalPosition(), event->pixelDelta(),
                          event->angleDelta(), event->buttons(), event->modifiers(), event->phase(),
                          event->inverted(), event->source());
    QApplication::sendEvent(wheelTarget_, &forwarded);
}

void SurfaceWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (carriesFiles(event->mimeData()))
        acceptAsCopy(*event);
    else
        event->ignore();
}

void SurfaceWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (carriesFiles(event->mimeData()))
        acceptAsCopy(*event);
    else
        event->ignore();
}

void SurfaceWidget::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    const std::vector<std::string> files =
        mime != nullptr ? droppedLocalFiles(*mime) : std::vector<std::string>();
    acceptAsCopy(*event);
    link_.send([&](WindowEvents& sink) { sink.surfaceDrop(files); });
}

}  // namespace veldran
