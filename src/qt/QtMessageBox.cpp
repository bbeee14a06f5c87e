// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtMessageBox.h"

#include <QMessageBox>

namespace veldran {

void QtMessageBox::show(const std::string& text, const std::string& title) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(title), QString::fromUtf8(text),
                    QMessageBox::Ok, &parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace veldran
