// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Platform.h"
#include "platform/SurfaceFrame.h"

namespace veldran {

// The grid as a screen reader reads it: the rows of the last redraw as drawn, one line each,
// joined with "\n", and the cursor and the selection as offsets into that text. A character
// whose cell starts beyond the right edge (`width`) is not drawn and not read: each row is told
// with the first byte of the next one. Geometry is in the surface's pixels.
class GridText {
public:
    GridText() = default;
    GridText(std::span<const SurfaceFrame::Row* const> rows, const TextMarks& marks, int width,
             int cellWidth, int lineHeight);

    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] int length() const { return static_cast<int>(text_.size()); }
    [[nodiscard]] int lineCount() const { return static_cast<int>(lines_.size()); }
    // Line `line` runs over [lineStart, lineEnd); the "\n" after it belongs to neither.
    [[nodiscard]] int lineStart(int line) const { return lines_[line].start; }
    [[nodiscard]] int lineEnd(int line) const;
    // The line that holds `offset`; the end of a line (where its "\n" stands) is in it.
    [[nodiscard]] int lineAt(int offset) const;

    // -1 while there is no cursor or its row is not drawn.
    [[nodiscard]] int caret() const { return caret_; }
    // The cursor's address and byte while there is a caret and it stands on a byte; -1 else.
    [[nodiscard]] std::int64_t caretAddress() const { return caretAddress_; }
    [[nodiscard]] int caretByte() const { return caretByte_; }
    [[nodiscard]] bool hasSelection() const { return selectionEnd_ > selectionStart_; }
    // [start, end); both are 0 without a selection.
    [[nodiscard]] int selectionStart() const { return selectionStart_; }
    [[nodiscard]] int selectionEnd() const { return selectionEnd_; }

    // Where the character at `offset` is drawn; a zero-wide box after the last character for
    // the end of a line; an empty rectangle for an offset outside the text.
    [[nodiscard]] QRect characterRect(int offset) const;
    // The offset of the character drawn at `point`, or -1.
    [[nodiscard]] int offsetAt(QPoint point) const;

private:
    struct Line {
        int start = 0;
        int y = 0;
        std::vector<int> xs;  // one per character of the line
    };

    [[nodiscard]] int offsetOf(const TextPlace& place, bool afterIt) const;
    [[nodiscard]] int characterRight(int line, int index) const;

    QString text_;
    std::vector<Line> lines_;
    int cellWidth_ = 1;
    int lineHeight_ = 0;
    int caret_ = -1;
    std::int64_t caretAddress_ = -1;
    int caretByte_ = -1;
    int selectionStart_ = 0;
    int selectionEnd_ = 0;
};

}  // namespace veldran
