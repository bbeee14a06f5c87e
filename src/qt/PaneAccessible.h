// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

#include "platform/Platform.h"

class QWidget;

namespace veldran {

// The text a pane other than the grid (the hex pane) is read as by assistive tools, kept beside
// the pane's widget as a child of it: the lines as the program drew them, one character a cell,
// joined with "\n", with the caret and the selection as the program placed them.
class AccessiblePaneText final : public QObject {
    Q_OBJECT

public:
    explicit AccessiblePaneText(QWidget* pane);

    // The pane's new text; listeners are told what changed while the pane is shown.
    void set(const PaneText& text);

    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] int length() const { return static_cast<int>(text_.size()); }
    [[nodiscard]] int caret() const { return caret_; }
    [[nodiscard]] std::int64_t caretAddress() const { return caretAddress_; }
    [[nodiscard]] int caretByte() const { return caretByte_; }
    [[nodiscard]] bool hasSelection() const { return selectionEnd_ > selectionStart_; }
    [[nodiscard]] int selectionStart() const { return selectionStart_; }
    [[nodiscard]] int selectionEnd() const { return selectionEnd_; }
    // In the pane's pixels; a zero-wide box after a line's last character for its end, an
    // empty rectangle outside the text.
    [[nodiscard]] QRect characterRect(int offset) const;
    [[nodiscard]] int offsetAt(QPoint point) const;

private:
    [[nodiscard]] int lineAt(int offset) const;
    [[nodiscard]] int lineEnd(int line) const;

    QString text_;
    std::vector<int> starts_;  // where each line begins
    int cellWidth_ = 1;
    int lineHeight_ = 1;
    int caret_ = -1;
    int selectionStart_ = 0;
    int selectionEnd_ = 0;
    std::int64_t caretAddress_ = -1;
    int caretByte_ = -1;
};

// Makes every widget with an AccessiblePaneText child known to assistive tools as a multi-line text
// with a caret and a selection, answering the same text queries the grid answers. Install it after
// the grid's, so that it is asked first, and before the pane's accessible interface is first asked
// for (setting the pane's accessible name does).
void installPaneAccessible();

}  // namespace veldran
