#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

#include "platform/Platform.h"

class QWidget;

namespace veldran {

// Noto Sans Mono CJK JP when installed, else a family that writes Japanese in two widths, else
// the system's fixed font.
[[nodiscard]] QString defaultFamily();

// The default family at a size near 14 px where the grid's cells meet without seams.
[[nodiscard]] FontStyle defaultFontStyle(const QWidget& reference);

// Whether the grid's cells meet exactly in `font`: every half-width character the grid draws
// advances the same whole number of pixels, and every double-width one exactly twice that.
[[nodiscard]] bool keepsGridExact(const QFont& font);
// Whether the family draws in two widths only, double-width characters twice the half-width
// ones, so that some size of it keeps the grid exact.
[[nodiscard]] bool isDualWidth(const QString& family);
// `font` at the whole point size nearest its own that keeps the grid exact (the larger of two
// equally near), or nothing when the family has none.
[[nodiscard]] std::optional<QFont> nearestGridExact(const QFont& font);

[[nodiscard]] QFont toQFont(const FontStyle& style);
// The colour is not part of a QFont; it is carried over from `colour`.
[[nodiscard]] FontStyle fontStyleFrom(const QFont& font, Colour colour);
// Colour is 0xBBGGRR.
[[nodiscard]] QColor toQColor(Colour colour);

}  // namespace veldran
