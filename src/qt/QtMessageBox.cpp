// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtMessageBox.h"

#include <QLabel>
#include <QMessageBox>

namespace veldran {

void QtMessageBox::show(const MessageText& message, const std::string& title) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(title), QString::fromUtf8(message.text),
                    QMessageBox::Ok, &parent_);
    if (!message.detail.empty()) box.setInformativeText(QString::fromUtf8(message.detail));
    if (!message.list.empty()) box.setDetailedText(QString::fromUtf8(message.list));
    // After the informative text, which it then covers as well: a name that looks like markup
    // ("<b>") shows as it is.
    box.setTextFormat(Qt::PlainText);
    for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace veldran
