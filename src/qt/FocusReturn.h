// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPointer>
#include <QWidget>

namespace veldran {

// For the length of a dialog of the window: once it closes, by OK, Cancel or Escape, the
// window is the active one again and the control that had the focus in it has it back. Without
// this the window could be left inactive after a dialog, its keys still going to the grid while
// a screen reader found no current place in it.
class FocusReturn {
public:
    explicit FocusReturn(QWidget& window);
    ~FocusReturn();
    FocusReturn(const FocusReturn&) = delete;
    FocusReturn& operator=(const FocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

}  // namespace veldran
