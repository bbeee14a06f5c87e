// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/MainFrame.h"

#include <QCloseEvent>
#include <QLayout>
#include <QStatusBar>

#include "platform/qt/SinkLink.h"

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

void MainFrame::closeEvent(QCloseEvent* event) {
    link_.send([](WindowEvents& sink) { sink.closing(); });
    event->accept();
}

bool MainFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == central_ && event->type() == QEvent::Resize) noteClientSize();
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace veldran
