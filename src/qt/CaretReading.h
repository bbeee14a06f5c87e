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

// Tells a screen reader the cursor's address and byte after every move, as the grid's
// description, once the redraws of a pass of the event loop are done: the caret's own event
// tells only the character, and nothing at all for a move within a pair, whose offset does not
// change. The character is told too unless the screen reader speaks it (after Left, Right,
// Home or End to another offset). A child of the grid.
class CaretReader final : public QObject {
public:
    explicit CaretReader(SurfaceWidget& grid);

    // After each redraw.
    void redrawn();

private:
    void tell();

    SurfaceWidget& grid_;
    bool pending_ = false;
    // What was last told: where the caret stood and what it read. A screen reader takes a text
    // without a caret to have it at 0, and the caret to stay where it was when it goes.
    int offset_ = 0;
    std::int64_t address_ = -1;
    int byte_ = -1;
};

}  // namespace veldran
