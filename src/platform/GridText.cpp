// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/GridText.h"

#include <algorithm>

#include "platform/CodePage932.h"

namespace veldran {

GridText::GridText(std::span<const SurfaceFrame::Row* const> rows, const TextMarks& marks,
                   int width, int height, int cellWidth, int lineHeight)
    : cellWidth_(cellWidth),
      lineHeight_(lineHeight),
      right_(std::min(width, marks.columnsRight)),
      bottom_(height),
      hasCursor_(marks.hasCaret) {
    std::size_t total = 0;
    for (const SurfaceFrame::Row* row : rows) total += row->text.size() + 1;
    text_.reserve(total);
    lines_.reserve(rows.size());
    for (const SurfaceFrame::Row* row : rows) {
        if (!lines_.empty()) text_.push_back(u'\n');
        const auto shownEnd =
            std::find_if(row->xs.begin(), row->xs.end(), [&](int x) { return x >= right_; });
        lines_.push_back(
            {.start = length(), .y = row->y, .xs = std::vector<int>(row->xs.begin(), shownEnd)});
        text_.append(std::u16string_view(row->text).substr(
            0, static_cast<std::size_t>(shownEnd - row->xs.begin())));
    }
    // A cursor on a row not drawn has no place in the text: any offset would name another byte.
    if (marks.hasCaret && marks.caret.row >= 0 && marks.caret.row < lineCount()) {
        caret_ = offsetOf(marks.caret);
        caretAddress_ = marks.caretAddress;
        caretByte_ = marks.caretByte;
        caretNibble_ = marks.caretNibble;
        heldDigit_ = marks.heldDigit;
    }
    if (marks.hasSelection) {
        selectionStart_ = offsetOf(marks.selectionFirst);
        selectionEnd_ = offsetOf(marks.selectionLast, true);
        if (selectionEnd_ <= selectionStart_) selectionStart_ = selectionEnd_ = 0;
    }
}

int GridText::lineEnd(int line) const {
    return line + 1 < lineCount() ? lines_[line + 1].start - 1 : length();
}

int GridText::lineAt(int offset) const {
    if (lines_.empty()) return -1;
    const auto after = std::upper_bound(lines_.begin(), lines_.end(), offset,
                                        [](int o, const Line& line) { return o < line.start; });
    return after == lines_.begin() ? 0 : static_cast<int>(after - lines_.begin()) - 1;
}

int GridText::offsetOf(const TextPlace& place, bool afterIt) const {
    if (lines_.empty() || place.row < 0) return 0;
    if (place.row >= lineCount()) return length();
    const int start = lines_[place.row].start;
    const int count = lineEnd(place.row) - start;
    int index = std::clamp(place.index, 0, count);
    if (afterIt && index < count) ++index;
    return start + index;
}

// Each character runs up to where the next one starts; the last one of a row over its cells,
// as it is drawn, but not past the right edge.
int GridText::characterRight(int line, int index) const {
    const Line& l = lines_[line];
    if (static_cast<std::size_t>(index) + 1 < l.xs.size()) return l.xs[index + 1];
    const int cells = CodePage932::isDoubleWidth(text_[l.start + index]) ? 2 : 1;
    return std::min(l.xs[index] + cells * cellWidth_, right_);
}

TextBox GridText::characterBox(int offset) const {
    if (offset < 0 || offset > length() || lines_.empty()) return {};
    const int line = lineAt(offset);
    const Line& l = lines_[line];
    const int index = offset - l.start;
    const int count = lineEnd(line) - l.start;
    const int height = std::clamp(bottom_ - l.y, 0, lineHeight_);
    if (index < count) {
        const int left = l.xs[index];
        return {left, l.y, characterRight(line, index) - left, height};
    }
    return {count > 0 ? characterRight(line, count - 1) : 0, l.y, 0, height};
}

int GridText::offsetAt(int x, int y) const {
    for (int line = 0; line < lineCount(); ++line) {
        const Line& l = lines_[line];
        if (y < l.y || y >= std::min(l.y + lineHeight_, bottom_)) continue;
        for (int i = 0; i < static_cast<int>(l.xs.size()); ++i) {
            if (x >= l.xs[i] && x < characterRight(line, i)) return l.start + i;
        }
        return -1;
    }
    return -1;
}

}  // namespace veldran
