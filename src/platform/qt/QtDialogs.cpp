#include "platform/qt/QtDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QLineEdit>

#include "platform/qt/FontChoice.h"

namespace veldran {

QtDialogs::QtDialogs(QWidget& parent, const FontSpec& font) : parent_(parent), font_(font) {}

void QtDialogs::setFileDialogTitle(const std::string& title) {
    fileTitle_ = QString::fromUtf8(title);
}

std::optional<std::string> QtDialogs::chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    lastFolder_ = QFileInfo(path).absolutePath();
    return QFile::encodeName(path).toStdString();
}

std::optional<std::string> QtDialogs::showOpen() {
    return chosen(QFileDialog::getOpenFileName(&parent_, fileTitle_, lastFolder_));
}

std::optional<std::string> QtDialogs::showOpenToSave() {
    QFileDialog dialog(&parent_, fileTitle_, lastFolder_);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return chosen(dialog.selectedFiles().front());
}

std::optional<std::string> QtDialogs::showSave() {
    // Qt's save dialog asks before replacing an existing file unless told not to.
    return chosen(QFileDialog::getSaveFileName(&parent_, fileTitle_, lastFolder_));
}

bool QtDialogs::showFont() {
    bool ok = false;
    const QFont picked = QFontDialog::getFont(&ok, toQFont(font_), &parent_);
    if (!ok) return false;
    // The dialog has no colour; the text colour stays.
    font_ = fontSpecFrom(picked, font_.colour);
    return true;
}

std::string QtDialogs::inputBox(const std::string& prompt, const std::string& title,
                                const std::string& defaultAnswer) {
    bool ok = false;
    const QString answer =
        QInputDialog::getText(&parent_, QString::fromUtf8(title), QString::fromUtf8(prompt),
                              QLineEdit::Normal, QString::fromUtf8(defaultAnswer), &ok);
    return ok ? answer.toUtf8().toStdString() : std::string();
}

}  // namespace veldran
