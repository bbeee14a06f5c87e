// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/GridAccessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/GridText.h"
#include "platform/TextUnits.h"
#include "qt/SurfaceWidget.h"

namespace veldran {

namespace {

// The characters [start, end) of the grid's text, 0 <= start <= end <= length.
QString textOf(const GridText& t, int start, int end) {
    return QString::fromUtf16(t.text().data() + start, end - start);
}

// As Qt's text attributes are written: "name:value;" each. Numbers in the program's own form.
QString caretAttributes(std::int64_t address, int byte) {
    const auto hex = [](qint64 n) {
        return QStringLiteral("&H") + QString::number(n, 16).toUpper();
    };
    return QStringLiteral("address:%1;value:%2 (%3);").arg(hex(address), hex(byte)).arg(byte);
}

class GridAccessible final : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit GridAccessible(SurfaceWidget* grid)
        : QAccessibleWidget(grid, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        // The entry dialog, a paste, direct input and hex digits in the hex pane write any byte.
        s.editable = true;
        return s;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        const GridText& t = gridText();
        if (selectionIndex == 0 && t.hasSelection()) {
            *startOffset = t.selectionStart();
            *endOffset = t.selectionEnd();
        } else {
            *startOffset = *endOffset = 0;
        }
    }
    [[nodiscard]] int selectionCount() const override { return gridText().hasSelection() ? 1 : 0; }
    // The cursor and the selection are the program's, moved by its keys and the mouse; requests
    // from assistive tools leave them where they are.
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    [[nodiscard]] int cursorPosition() const override { return gridText().caret(); }
    void setCursorPosition(int) override {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description && !grid()->caretReading().isEmpty())
            return grid()->caretReading();
        return QAccessibleWidget::text(t);
    }
    [[nodiscard]] QString text(int startOffset, int endOffset) const override {
        const GridText& t = gridText();
        if (endOffset < 0 || endOffset > t.length()) endOffset = t.length();
        startOffset = std::clamp(startOffset, 0, endOffset);
        return textOf(t, startOffset, endOffset);
    }
    [[nodiscard]] int characterCount() const override { return gridText().length(); }

    // Every boundary is answered here: Qt's own answers for words and sentences search the text
    // without end where they find no boundary (a text that starts with kanji or zeros).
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
        const TextBox box = gridText().characterBox(offset);
        if (box.width == 0 && box.height == 0) return {};
        return {widget()->mapToGlobal(QPoint(box.x, box.y)), QSize(box.width, box.height)};
    }
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override {
        const QPoint at = widget()->mapFromGlobal(point);
        return gridText().offsetAt(at.x(), at.y());
    }
    // The text holds only the rows on screen: any part of it is in view already.
    void scrollToSubstring(int, int) override {}
    // The caret's character (in the hex pane its digit) carries the cursor's address and byte,
    // for a screen reader to read on request; the rest of the text has no attributes.
    [[nodiscard]] QString attributes(int offset, int* startOffset, int* endOffset) const override {
        const GridText& t = gridText();
        offset = resolved(offset);
        *startOffset = *endOffset = -1;
        if (offset < 0 || offset > t.length()) return {};
        const int caret = t.caret();
        if (caret < 0 || t.caretAddress() < 0) {
            *startOffset = 0;
            *endOffset = t.length();
            return {};
        }
        const int caretEnd = std::min(caret + 1, t.length());
        if (offset == caret) {
            *startOffset = caret;
            *endOffset = caretEnd;
            return caretAttributes(t.caretAddress(), t.caretByte());
        }
        *startOffset = offset < caret ? 0 : caretEnd;
        *endOffset = offset < caret ? caret : t.length();
        return {};
    }

private:
    [[nodiscard]] SurfaceWidget* grid() const { return static_cast<SurfaceWidget*>(widget()); }

    [[nodiscard]] const GridText& gridText() const {
        static const GridText kNone;
        SurfaceWidget::TextSource* source = grid()->textSource();
        return source != nullptr ? source->gridText() : kNone;
    }

    // Offsets -1 and -2 stand for the end of the text and the caret.
    [[nodiscard]] int resolved(int offset) const {
        if (offset == -1) return gridText().length();
        if (offset == -2) return gridText().caret();
        return offset;
    }

    QString unitText(TextSide side, int offset, QAccessible::TextBoundaryType boundary,
                     int* startOffset, int* endOffset) const {
        const GridText& t = gridText();
        const std::optional<TextUnit> unit = unitOf(boundary);
        const TextSpan span =
            unit ? textUnitSpan(t.text(), *unit, side, resolved(offset)) : TextSpan{};
        *startOffset = span.start;
        *endOffset = span.end;
        return span.start < 0 ? QString() : textOf(t, span.start, span.end);
    }

    // Each row is a sentence and a line and, having no line breaks of its own, a paragraph.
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
};

QAccessibleInterface* gridFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(SurfaceWidget::staticMetaObject.className())) return nullptr;
    auto* grid = qobject_cast<SurfaceWidget*>(object);
    return grid != nullptr ? new GridAccessible(grid) : nullptr;
}

// Tells how the text went from `before` to `after`, as little as it takes: one replacement of
// what lies between their common start and common end, or, for a view scrolled by whole rows,
// the rows that left and those that came, the rest having only moved.
void announceText(QObject* grid, const GridText& before, const GridText& after) {
    const QString from = textOf(before, 0, before.length());
    const QString to = textOf(after, 0, after.length());
    const auto tell = [&](auto&& event) {
        event.setCursorPosition(after.caret());
        QAccessible::updateAccessibility(&event);
    };
    const qsizetype shorter = std::min(from.size(), to.size());
    qsizetype head = 0;
    while (head < shorter && from[head] == to[head]) ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && from[from.size() - 1 - tail] == to[to.size() - 1 - tail])
        ++tail;
    const qsizetype replaced = from.size() + to.size() - 2 * (head + tail);
    const auto smaller = [&](qsizetype kept) {
        return from.size() + to.size() - 2 * kept < replaced;
    };
    for (int k = 1; k < before.lineCount(); ++k) {
        // Down by k rows: the first k lines left, new ones came after the rest.
        const int keptFrom = before.lineStart(k);
        const QStringView keptDown = QStringView(from).mid(keptFrom);
        if (smaller(keptDown.size()) && to.startsWith(keptDown)) {
            tell(QAccessibleTextRemoveEvent(grid, 0, from.left(keptFrom)));
            tell(QAccessibleTextInsertEvent(grid, static_cast<int>(keptDown.size()),
                                            to.mid(keptDown.size())));
            return;
        }
        // Up by k rows: the last k lines left, with the line break before them; new ones came
        // before the rest.
        const int keptTo = before.lineStart(before.lineCount() - k) - 1;
        const QStringView keptUp = QStringView(from).left(keptTo);
        if (smaller(keptUp.size()) && to.endsWith(keptUp)) {
            tell(QAccessibleTextRemoveEvent(grid, keptTo, from.mid(keptTo)));
            tell(QAccessibleTextInsertEvent(grid, 0, to.left(to.size() - keptUp.size())));
            return;
        }
    }
    tell(QAccessibleTextUpdateEvent(grid, static_cast<int>(head),
                                    from.mid(head, from.size() - head - tail),
                                    to.mid(head, to.size() - head - tail)));
}

}  // namespace

void installGridAccessible() {
    QAccessible::installFactory(gridFactory);
}

void announceGridChange(QObject* grid, const GridText* before, const GridText& after) {
    const int caret = after.caret();
    const bool textChanged = before != nullptr && before->text() != after.text();
    if (textChanged) announceText(grid, *before, after);
    const bool selectionChanged = before == nullptr
                                      ? after.hasSelection()
                                      : before->selectionStart() != after.selectionStart() ||
                                            before->selectionEnd() != after.selectionEnd();
    if (selectionChanged) {
        QAccessibleTextSelectionEvent event(grid,
                                            after.hasSelection() ? after.selectionStart() : -1,
                                            after.hasSelection() ? after.selectionEnd() : -1);
        event.setCursorPosition(caret);
        QAccessible::updateAccessibility(&event);
    }
    // After a change of the text the same offset may stand on other bytes: say it again. Off
    // screen there is no caret to tell of.
    if (caret >= 0 && (before == nullptr || textChanged || before->caret() != caret)) {
        QAccessibleTextCursorEvent event(grid, caret);
        QAccessible::updateAccessibility(&event);
    }
}

}  // namespace veldran
