// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/CaretReading.h"

#include <QTimer>

#include "platform/GridText.h"
#include "qt/AccessibilityBus.h"
#include "qt/SurfaceWidget.h"

namespace veldran {

namespace {

// A blank would be heard as nothing at all.
QString characterName(char16_t c) {
    if (c == u' ') return QStringLiteral("空白");
    if (c == u'\u3000') return QStringLiteral("全角空白");
    return QString(QChar(c));
}

QString hex(std::int64_t n) {
    return QStringLiteral("&H") + QString::number(n, 16).toUpper();
}

}  // namespace

QString caretReading(const GridText& text, bool withCharacter) {
    const int caret = text.caret();
    if (caret < 0 || caret >= text.length() || text.caretAddress() < 0) return {};
    QString numbers = hex(text.caretAddress()) + QStringLiteral(", ") + hex(text.caretByte());
    if (!withCharacter) return numbers;
    return characterName(text.text()[static_cast<std::size_t>(caret)]) + QStringLiteral(", ") +
           numbers;
}

CaretReader::CaretReader(SurfaceWidget& grid) : QObject(&grid), grid_(grid) {}

void CaretReader::redrawn() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { tell(); });
}

void CaretReader::tell() {
    pending_ = false;
    SurfaceWidget::TextSource* source = grid_.textSource();
    if (source == nullptr) return;
    const GridText& text = source->gridText();
    if (!text.hasCursor()) {
        // Once a cursor was told, its going is told too.
        if (address_ < 0) return;
        address_ = byte_ = -1;
        grid_.setCaretReading(QStringLiteral("カーソルなし"));
        tellDescriptionChanged(&grid_, grid_.caretReading());
        return;
    }
    // A cursor scrolled out of view still stands where it was told.
    if (text.caret() < 0 || text.caretAddress() < 0) return;
    if (text.caretAddress() == address_ && text.caretByte() == byte_ && text.caret() == offset_)
        return;
    const bool characterSpoken = grid_.lastKeyMovedByCharacter() && text.caret() != offset_;
    offset_ = text.caret();
    address_ = text.caretAddress();
    byte_ = text.caretByte();
    const QString reading = caretReading(text, !characterSpoken);
    grid_.setCaretReading(reading);
    tellDescriptionChanged(&grid_, reading);
}

}  // namespace veldran
