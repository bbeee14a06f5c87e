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

bool onByte(const GridText& text) {
    return text.caret() >= 0 && text.caret() < text.length() && text.caretAddress() >= 0;
}

// The cursor's address and byte.
QString numbers(const GridText& text) {
    return hex(text.caretAddress()) + QStringLiteral(", ") + hex(text.caretByte());
}

}  // namespace

QString caretReading(const GridText& text, bool withCharacter) {
    if (!onByte(text)) return {};
    if (!withCharacter) return numbers(text);
    return characterName(text.text()[static_cast<std::size_t>(text.caret())]) +
           QStringLiteral(", ") + numbers(text);
}

QString hexCaretReading(const GridText& text) {
    if (!onByte(text)) return {};
    if (text.heldDigit() >= 0)
        return QStringLiteral("上位桁 ") + QString::number(text.heldDigit(), 16).toUpper() +
               QStringLiteral(", ") + hex(text.caretAddress());
    return text.caretNibble() == 1 ? QStringLiteral("下位桁, ") + numbers(text) : numbers(text);
}

CaretReader::CaretReader(SurfaceWidget& pane, Pane kind)
    : QObject(&pane), pane_(pane), kind_(kind) {}

void CaretReader::redrawn() {
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, this, [this] { tell(); });
}

void CaretReader::tell() {
    pending_ = false;
    SurfaceWidget::TextSource* source = pane_.textSource();
    if (source == nullptr) return;
    const GridText& text = source->gridText();
    if (!text.hasCursor()) {
        // Once a cursor was told, its going is told too.
        if (address_ < 0) return;
        address_ = byte_ = heldDigit_ = -1;
        pane_.setCaretReading(QStringLiteral("カーソルなし"));
        tellDescriptionChanged(&pane_, pane_.caretReading());
        return;
    }
    // A cursor scrolled out of view still stands where it was told.
    if (text.caret() < 0 || text.caretAddress() < 0) return;
    if (text.caretAddress() == address_ && text.caretByte() == byte_ && text.caret() == offset_ &&
        text.heldDigit() == heldDigit_)
        return;
    const bool characterSpoken = pane_.lastKeyMovedByCharacter() && text.caret() != offset_;
    offset_ = text.caret();
    address_ = text.caretAddress();
    byte_ = text.caretByte();
    heldDigit_ = text.heldDigit();
    const QString reading =
        kind_ == Pane::Hex ? hexCaretReading(text) : caretReading(text, !characterSpoken);
    pane_.setCaretReading(reading);
    tellDescriptionChanged(&pane_, reading);
}

}  // namespace veldran
