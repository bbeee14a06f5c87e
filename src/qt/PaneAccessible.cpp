// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/PaneAccessible.h"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QAccessibleWidget>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/TextUnits.h"

namespace veldran {

namespace {

// Numbers in the program's own form, as the grid gives them at its caret.
QString caretAttributes(std::int64_t address, int byte) {
    const auto hex = [](qint64 n) {
        return QStringLiteral("&H") + QString::number(n, 16).toUpper();
    };
    return QStringLiteral("address:%1;value:%2 (%3);").arg(hex(address), hex(byte)).arg(byte);
}

std::u16string_view view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Tells listeners how the text went from `before` to the pane's text now: the part between
// their common start and end replaced, the selection if it moved, the caret if it moved or the
// text around it changed.
void announce(QObject* pane, const QString& before, int caretBefore, std::pair<int, int> selBefore,
              const AccessiblePaneText& after) {
    const QString& to = after.text();
    const bool textChanged = before != to;
    if (textChanged) {
        const qsizetype shorter = std::min(before.size(), to.size());
        qsizetype head = 0;
        while (head < shorter && before[head] == to[head]) ++head;
        qsizetype tail = 0;
        while (tail < shorter - head &&
               before[before.size() - 1 - tail] == to[to.size() - 1 - tail])
            ++tail;
        QAccessibleTextUpdateEvent event(pane, static_cast<int>(head),
                                         before.mid(head, before.size() - head - tail),
                                         to.mid(head, to.size() - head - tail));
        event.setCursorPosition(after.caret());
        QAccessible::updateAccessibility(&event);
    }
    const std::pair<int, int> sel = after.hasSelection()
                                        ? std::pair(after.selectionStart(), after.selectionEnd())
                                        : std::pair(-1, -1);
    if (sel != selBefore) {
        QAccessibleTextSelectionEvent event(pane, sel.first, sel.second);
        event.setCursorPosition(after.caret());
        QAccessible::updateAccessibility(&event);
    }
    if (after.caret() >= 0 && (textChanged || after.caret() != caretBefore)) {
        QAccessibleTextCursorEvent event(pane, after.caret());
        QAccessible::updateAccessibility(&event);
    }
}

class PaneAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    PaneAccessible(QWidget* pane, const AccessiblePaneText& text)
        : QAccessibleWidget(pane, QAccessible::EditableText), text_(text) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        // Hex digits typed here write bytes, with direct input off and on alike.
        s.editable = true;
        return s;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        if (selectionIndex == 0 && text_.hasSelection()) {
            *startOffset = text_.selectionStart();
            *endOffset = text_.selectionEnd();
        } else {
            *startOffset = *endOffset = 0;
        }
    }
    [[nodiscard]] int selectionCount() const override { return text_.hasSelection() ? 1 : 0; }
    // The cursor and the selection are the program's; requests from assistive tools leave them.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    [[nodiscard]] int cursorPosition() const override { return text_.caret(); }
    void setCursorPosition(int) override {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QString text(int startOffset, int endOffset) const override {
        const QString& all = text_.text();
        const auto size = static_cast<int>(all.size());
        if (endOffset < 0 || endOffset > size) endOffset = size;
        startOffset = std::clamp(startOffset, 0, endOffset);
        return all.mid(startOffset, endOffset - startOffset);
    }
    [[nodiscard]] int characterCount() const override { return text_.length(); }

    [[nodiscard]] QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                       int* startOffset, int* endOffset) const override {
        return unitText(TextSide::At, offset, boundary, startOffset, endOffset);
    }
    [[nodiscard]] QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                           int* startOffset, int* endOffset) const override {
        return unitText(TextSide::Before, offset, boundary, startOffset, endOffset);
    }
    [[nodiscard]] QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                          int* startOffset, int* endOffset) const override {
        return unitText(TextSide::After, offset, boundary, startOffset, endOffset);
    }

    [[nodiscard]] QRect characterRect(int offset) const override {
        const QRect r = text_.characterRect(resolved(offset));
        if (r.isNull()) return r;
        return {widget()->mapToGlobal(r.topLeft()), r.size()};
    }
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
        return text_.offsetAt(widget()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    // The caret's pair carries the cursor's address and byte, as the grid's caret does.
    [[nodiscard]] QString attributes(int offset, int* startOffset, int* endOffset) const override {
        offset = resolved(offset);
        *startOffset = *endOffset = -1;
        const int length = text_.length();
        if (offset < 0 || offset > length) return {};
        const int caret = text_.caret();
        if (caret < 0 || text_.caretAddress() < 0) {
            *startOffset = 0;
            *endOffset = length;
            return {};
        }
        const int caretEnd = std::min(caret + 1, length);
        if (offset == caret) {
            *startOffset = caret;
            *endOffset = caretEnd;
            return caretAttributes(text_.caretAddress(), text_.caretByte());
        }
        *startOffset = offset < caret ? 0 : caretEnd;
        *endOffset = offset < caret ? caret : length;
        return {};
    }

private:
    // Offsets -1 and -2 stand for the end of the text and the caret.
    [[nodiscard]] int resolved(int offset) const {
        if (offset == -1) return text_.length();
        if (offset == -2) return text_.caret();
        return offset;
    }

    QString unitText(TextSide side, int offset, QAccessible::TextBoundaryType boundary,
                     int* startOffset, int* endOffset) const {
        const QString& all = text_.text();
        const std::optional<TextUnit> unit = unitOf(boundary);
        const TextSpan span =
            unit ? textUnitSpan(view(all), *unit, side, resolved(offset)) : TextSpan{};
        *startOffset = span.start;
        *endOffset = span.end;
        return span.start < 0 ? QString() : all.mid(span.start, span.end - span.start);
    }

    static std::optional<TextUnit> unitOf(QAccessible::TextBoundaryType boundary) {
        switch (boundary) {
            case QAccessible::CharBoundary:
                return TextUnit::Character;
            case QAccessible::WordBoundary:
                return TextUnit::Word;
            case QAccessible::SentenceBoundary:
                return TextUnit::Sentence;
            case QAccessible::ParagraphBoundary:
            case QAccessible::LineBoundary:
                return TextUnit::Line;
            case QAccessible::NoBoundary:
                return TextUnit::Whole;
        }
        return std::nullopt;
    }

    const AccessiblePaneText& text_;
};

QAccessibleInterface* paneFactory(const QString&, QObject* object) {
    auto* pane = qobject_cast<QWidget*>(object);
    if (pane == nullptr) return nullptr;
    const auto* text = pane->findChild<AccessiblePaneText*>(QString(), Qt::FindDirectChildrenOnly);
    return text != nullptr ? new PaneAccessible(pane, *text) : nullptr;
}

}  // namespace

AccessiblePaneText::AccessiblePaneText(QWidget* pane) : QObject(pane) {}

void AccessiblePaneText::set(const PaneText& text) {
    QString before;
    const int caretBefore = caret_;
    const std::pair<int, int> selBefore =
        hasSelection() ? std::pair(selectionStart_, selectionEnd_) : std::pair(-1, -1);
    const auto* pane = static_cast<QWidget*>(parent());
    const bool telling = QAccessible::isActive() && pane->isVisible();
    if (telling) before = std::exchange(text_, QString());

    qsizetype total = 0;
    for (const std::u16string& line : text.lines) total += static_cast<qsizetype>(line.size()) + 1;
    text_.clear();
    text_.reserve(total);
    starts_.clear();
    for (const std::u16string& line : text.lines) {
        if (!starts_.empty()) text_.append(u'\n');
        starts_.push_back(static_cast<int>(text_.size()));
        text_.append(QStringView(line.data(), static_cast<qsizetype>(line.size())));
    }
    cellWidth_ = std::max(text.cellWidth, 1);
    lineHeight_ = std::max(text.lineHeight, 1);
    caret_ = text.caret <= length() ? text.caret : -1;
    const bool selected = text.selectionEnd > text.selectionStart && text.selectionStart >= 0 &&
                          text.selectionEnd <= length();
    selectionStart_ = selected ? text.selectionStart : 0;
    selectionEnd_ = selected ? text.selectionEnd : 0;
    caretAddress_ = text.caretAddress;
    caretByte_ = text.caretByte;
    if (telling) announce(parent(), before, caretBefore, selBefore, *this);
}

int AccessiblePaneText::lineAt(int offset) const {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
    return after == starts_.begin() ? 0 : static_cast<int>(after - starts_.begin()) - 1;
}

int AccessiblePaneText::lineEnd(int line) const {
    return line + 1 < static_cast<int>(starts_.size()) ? starts_[line + 1] - 1 : length();
}

QRect AccessiblePaneText::characterRect(int offset) const {
    if (offset < 0 || offset > length() || starts_.empty()) return {};
    const int line = lineAt(offset);
    const int index = offset - starts_[line];
    const int count = lineEnd(line) - starts_[line];
    const int y = line * lineHeight_;
    if (index < count) return {index * cellWidth_, y, cellWidth_, lineHeight_};
    return {count * cellWidth_, y, 0, lineHeight_};
}

int AccessiblePaneText::offsetAt(QPoint point) const {
    if (point.x() < 0 || point.y() < 0) return -1;
    const int line = point.y() / lineHeight_;
    if (line >= static_cast<int>(starts_.size())) return -1;
    const int index = point.x() / cellWidth_;
    return index < lineEnd(line) - starts_[line] ? starts_[line] + index : -1;
}

void installPaneAccessible() {
    QAccessible::installFactory(paneFactory);
}

}  // namespace veldran
