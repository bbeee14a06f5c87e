// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/MainFrame.h"

#include <QCloseEvent>
#include <QLayout>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "qt/SinkLink.h"

namespace veldran {

MainFrame::MainFrame(SinkLink& link)
    : link_(link), central_(new QWidget(this)), bar_(new QStatusBar(this)) {
    central_->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(central_);
    setStatusBar(bar_);
    central_->installEventFilter(this);
}

int MainFrame::clientWidth() const {
    return central_->width();
}

int MainFrame::clientHeight() const {
    const int status = bar_->isHidden() ? 0 : bar_->height();
    return central_->height() + status;
}

void MainFrame::relayout() {
    if (!isVisible() && layout() != nullptr) {
        layout()->invalidate();
        layout()->activate();
    }
}

void MainFrame::settle() {
    relayout();
    noteClientSize();
}

void MainFrame::noteClientSize() {
    const int status = clientHeight() - central_->height();
    if (central_->size() == reportedCentral_ && status == reportedStatusHeight_) return;
    reportedCentral_ = central_->size();
    reportedStatusHeight_ = status;
    link_.send([](WindowEvents& sink) { sink.resized(); });
}

void MainFrame::keepOuterWidth(int outer) {
    keptOuter_ = isVisible() ? 0 : outer;
    keptForBorder_ = frameGeometry().width() - width();
}

void MainFrame::fitKeptOuterWidth() {
    if (keptOuter_ <= 0 || !isVisible() || isMinimized() || isMaximized()) return;
    const int border = frameGeometry().width() - width();
    if (border == keptForBorder_) return;
    keptForBorder_ = border;
    resize(std::max(keptOuter_ - border, 1), height());
}

// The window manager tells of its frame some time after the window is mapped: each of these
// may be the first moment it is known.
bool MainFrame::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    switch (event->type()) {
        case QEvent::Show:
            for (const int ms : {50, 200, 600}) {
                QTimer::singleShot(ms, this, [this] { fitKeptOuterWidth(); });
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            fitKeptOuterWidth();
            break;
        default:
            break;
    }
    return handled;
}

void MainFrame::closeEvent(QCloseEvent* event) {
    link_.send([](WindowEvents& sink) { sink.closing(); });
    event->accept();
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == central_ && event->type() == QEvent::Resize) noteClientSize();
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace veldran
