// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtMessageBox.h"

#include <QLabel>
#include <QMessageBox>

#include "qt/FocusReturn.h"

namespace veldran {

void QtMessageBox::show(const MessageText& message, const std::string& title) {
    const FocusReturn back(parent_);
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

Answer QtMessageBox::ask(const std::string& text, const std::string& title, bool withCancel) {
    const FocusReturn back(parent_);
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) buttons |= QMessageBox::Cancel;
    QMessageBox box(QMessageBox::Question, QString::fromUtf8(title), QString::fromUtf8(text),
                    buttons, &parent_);
    box.setTextFormat(Qt::PlainText);
    // Return takes the answer that changes nothing on disk for good.
    box.setDefaultButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    box.setEscapeButton(withCancel ? QMessageBox::Cancel : QMessageBox::No);
    switch (box.exec()) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        default:
            return withCancel ? Answer::Cancel : Answer::No;
    }
}

}  // namespace veldran
