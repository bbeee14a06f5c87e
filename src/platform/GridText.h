// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"
#include "platform/SurfaceFrame.h"

namespace veldran {

// A rectangle in the surface's pixels: [x, x + width) x [y, y + height).
struct TextBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] bool contains(int px, int py) const {
        return px >= x && px < x + width && py >= y && py < y + height;
    }
    bool operator==(const TextBox&) const = default;
};

// The grid as a screen reader reads it, and the hex pane likewise: the rows of the last redraw
// as drawn, one line each, joined with "\n", and the cursor and the selection as offsets into
// that text. Each byte of the grid on screen is in one character: a character whose cell starts
// at or beyond the right edge (the surface's width, or the end of the whole columns, past which
// a row is drawn with the next row's first byte) is not read, and the box of a character is cut
// at that edge and at the surface's bottom (a last row shown in part). Geometry is in the
// surface's pixels.
class GridText {
public:
    GridText() = default;
    GridText(std::span<const SurfaceFrame::Row* const> rows, const TextMarks& marks, int width,
             int height, int cellWidth, int lineHeight);

    [[nodiscard]] const std::u16string& text() const { return text_; }
    [[nodiscard]] int length() const { return static_cast<int>(text_.size()); }
    [[nodiscard]] int lineCount() const { return static_cast<int>(lines_.size()); }
    // Line `line` runs over [lineStart, lineEnd); the "\n" after it belongs to neither.
    [[nodiscard]] int lineStart(int line) const { return lines_[line].start; }
    [[nodiscard]] int lineEnd(int line) const;
    // The line that holds `offset`; the end of a line (where its "\n" stands) is in it.
    [[nodiscard]] int lineAt(int offset) const;
    // Where nothing more is read: what is drawn from here on repeats the next row.
    [[nodiscard]] int right() const { return right_; }

    // Whether there is a cursor, drawn or not.
    [[nodiscard]] bool hasCursor() const { return hasCursor_; }
    // -1 while there is no cursor or its row is not drawn.
    [[nodiscard]] int caret() const { return caret_; }
    // The cursor's address and byte while there is a caret and it stands on a byte; -1 else.
    [[nodiscard]] std::int64_t caretAddress() const { return caretAddress_; }
    [[nodiscard]] int caretByte() const { return caretByte_; }
    // In the hex pane, with the caret on a byte: 1 while it stands on the pair's low digit, and
    // the high digit typed there and not yet written (-1 for none).
    [[nodiscard]] int caretNibble() const { return caretNibble_; }
    [[nodiscard]] int heldDigit() const { return heldDigit_; }
    [[nodiscard]] bool hasSelection() const { return selectionEnd_ > selectionStart_; }
    // [start, end); both are 0 without a selection.
    [[nodiscard]] int selectionStart() const { return selectionStart_; }
    [[nodiscard]] int selectionEnd() const { return selectionEnd_; }

    // The offset of a place in the rows: its character, or the one after it; a place past the
    // row's text gives the row's end, a row above the text its start, one below its end.
    [[nodiscard]] int offsetOf(const TextPlace& place, bool afterIt = false) const;
    // Where the character at `offset` is drawn; a zero-wide box after the last character for
    // the end of a line; an empty box (0 wide and high) for an offset outside the text.
    [[nodiscard]] TextBox characterBox(int offset) const;
    // The offset of the character drawn at (x, y), or -1.
    [[nodiscard]] int offsetAt(int x, int y) const;

private:
    struct Line {
        int start = 0;
        int y = 0;
        std::vector<int> xs;  // one per character of the line
    };

    [[nodiscard]] int characterRight(int line, int index) const;

    std::u16string text_;
    std::vector<Line> lines_;
    int cellWidth_ = 1;
    int lineHeight_ = 0;
    int right_ = 0;
    int bottom_ = 0;
    bool hasCursor_ = false;
    int caret_ = -1;
    std::int64_t caretAddress_ = -1;
    int caretByte_ = -1;
    int caretNibble_ = 0;
    int heldDigit_ = -1;
    int selectionStart_ = 0;
    int selectionEnd_ = 0;
};

}  // namespace veldran
