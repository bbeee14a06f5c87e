// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/FocusReturn.h"

#include <QApplication>

#include "qt/Announcer.h"

namespace veldran {

FocusReturn::FocusReturn(QWidget& window) : window_(window.window()) {
    focus_ = window_->focusWidget();
}

FocusReturn::~FocusReturn() {
    if (window_ == nullptr) return;
    // Half a second covers the events of a closing file dialog even on a busy machine.
    if (auto* announcer = window_->findChild<Announcer*>()) announcer->holdFor(500);
    // The window system is asked to activate the window; Qt is told at once as well, since the
    // window system, seeing the window already focused, may send nothing that tells it.
    window_->activateWindow();
    QApplication::setActiveWindow(window_);
    if (focus_ != nullptr && focus_->window() == window_)
        focus_->setFocus(Qt::ActiveWindowFocusReason);
}

}  // namespace veldran
