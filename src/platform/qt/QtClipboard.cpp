#include "platform/qt/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace veldran {

std::string QtClipboard::text() const {
    return QGuiApplication::clipboard()->text().toUtf8().toStdString();
}

void QtClipboard::setText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
}

}  // namespace veldran
