#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/Platform.h"

class QWidget;

namespace veldran {

// Noto Sans Mono CJK JP when installed, else a monospace family that writes Japanese, else the
// system's fixed font.
[[nodiscard]] QString defaultFamily();

// The default family at a size near 14 px where a half-width character advances a whole number
// of pixels and a double-width one exactly two of them, so the grid's cells meet without seams.
[[nodiscard]] FontSpec defaultFontSpec(const QWidget& reference);

[[nodiscard]] QFont toQFont(const FontSpec& spec);
// The colour is not part of a QFont; it is carried over from `colour`.
[[nodiscard]] FontSpec fontSpecFrom(const QFont& font, Colour colour);
// Colour is 0xBBGGRR.
[[nodiscard]] QColor toQColor(Colour colour);

}  // namespace veldran
