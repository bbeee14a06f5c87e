// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtMessageBox.h"

#include <QMessageBox>

#include "qt/FocusReturn.h"

namespace veldran {

void QtMessageBox::show(const std::string& text, const std::string& title) {
    const FocusReturn back(parent_);
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(title), QString::fromUtf8(text),
                    QMessageBox::Ok, &parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace veldran
