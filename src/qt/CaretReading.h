// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

namespace veldran {

class GridText;
class SurfaceWidget;

// What a screen reader is told of the cursor: its character, its address and its byte, in the
// program's own numbers, "日, &H26, &HFA"; without `withCharacter` only the address and the
// byte, for a move after which a screen reader speaks the character itself. Empty without a
// caret on a byte.
[[nodiscard]] QString caretReading(const GridText& text, bool withCharacter);

// The same in the hex pane, where the caret stands on a digit of the cursor's pair: the address
// and the byte, "&H26, &HFA", with "下位桁" before them while the caret stands on the low digit;
// while a high digit typed there waits for its low one, that digit and the address, "上位桁 4,
// &H26" (the byte is written, and told as an edit, once the low digit comes). The caret's own
// event tells only the digit. Empty without a caret on a byte.
[[nodiscard]] QString hexCaretReading(const GridText& text);

// Tells a screen reader the cursor's address and byte after every move, as the description of
// the grid or of the hex pane, once the redraws of a pass of the event loop are done: the
// caret's own event tells only the character, and nothing at all for a move within a pair,
// whose offset does not change. In the grid the character is told too unless the screen reader
// speaks it (after Left, Right, Home or End to another offset). A child of the pane's widget.
class CaretReader final : public QObject {
public:
    enum class Pane { Grid, Hex };

    CaretReader(SurfaceWidget& pane, Pane kind);

    // After each redraw.
    void redrawn();

private:
    void tell();

    SurfaceWidget& pane_;
    Pane kind_;
    bool pending_ = false;
    // What was last told: where the caret stood and what it read. A screen reader takes a text
    // without a caret to have it at 0, and the caret to stay where it was when it goes.
    int offset_ = 0;
    std::int64_t address_ = -1;
    int byte_ = -1;
    int heldDigit_ = -1;
};

}  // namespace veldran
