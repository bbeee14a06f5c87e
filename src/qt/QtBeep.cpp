// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtBeep.h"

#include <QApplication>

namespace veldran {

void QtBeep::beep() {
    QApplication::beep();
}

}  // namespace veldran
