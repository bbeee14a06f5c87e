// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtMainWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "qt/Announcer.h"
#include "qt/MainFrame.h"
#include "qt/ScreenUnits.h"
#include "qt/SinkLink.h"
#include "qt/WindowSystem.h"

namespace veldran {

namespace {

// The widest the whole window may be: the available width of its screen.
int availableOuterWidth(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return std::max(window.frameGeometry().width(), 1);
    return std::max(screen->availableGeometry().width(), 1);
}

}  // namespace

QtMainWindow::QtMainWindow(SinkLink& link, MainFrame& frame)
    : link_(link), frame_(frame), announcer_(new Announcer(&frame)) {}

void QtMainWindow::announce(const std::string& message) {
    announcer_->announce(QString::fromUtf8(message));
}

void QtMainWindow::setCaption(const std::string& caption) {
    caption_ = caption;
    frame_.setWindowTitle(QString::fromUtf8(caption));
}

int QtMainWindow::clientWidth() const {
    return frame_.clientWidth();
}

int QtMainWindow::clientHeight() const {
    return frame_.clientHeight();
}

void QtMainWindow::setOuterWidthTwips(double twips) {
    const double pixels = twips / veldran::twipsPerPixelX(frame_);
    const int available = availableOuterWidth(frame_);
    // Clamped as a double, so that nothing out of int's range is converted; NaN counts as too
    // small.
    int outer = 1;
    if (pixels >= available)
        outer = available;
    else if (pixels >= 1)
        outer = static_cast<int>(std::lround(pixels));
    const int border = frame_.frameGeometry().width() - frame_.width();
    frame_.keepOuterWidth(outer);
    frame_.resize(std::max(outer - border, 1), frame_.height());
    // Visible, Qt resizes the widgets before resize() returns and the resize event has already
    // gone out; hidden, it would wait until the window is shown.
    frame_.settle();
}

bool QtMainWindow::isMinimized() const {
    return frame_.isMinimized();
}

bool QtMainWindow::isMaximized() const {
    return frame_.isMaximized();
}

double QtMainWindow::windowTextWidth(std::u16string_view text) const {
    const QString s(reinterpret_cast<const QChar*>(text.data()),
                    static_cast<qsizetype>(text.size()));
    return QFontMetricsF(frame_.font()).horizontalAdvance(s);
}

double QtMainWindow::twipsPerPixelX() const {
    return veldran::twipsPerPixelX(frame_);
}

void QtMainWindow::endProgram() {
    // Nothing reaches the program any more, so the closing event is not raised either.
    link_.end();
    frame_.hide();
    QCoreApplication::exit(0);
    // Called before the event loop runs (during start-up), exit() does nothing; this quits as
    // soon as it starts.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void QtMainWindow::setBusy(bool busy) {
    if (busy) {
        if (busy_++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (busy_ > 0 && --busy_ == 0) {
        QApplication::restoreOverrideCursor();
    }
    flushWindowSystem();
}

void QtMainWindow::paintNow() {
    if (beforePaintNow_) beforePaintNow_();
    if (frame_.isVisible()) frame_.repaint();
    flushWindowSystem();
}

}  // namespace veldran
