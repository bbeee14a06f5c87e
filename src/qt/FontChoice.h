// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/Platform.h"

namespace veldran {

// Noto Sans Mono CJK JP when installed, else a family that writes Japanese in two widths, else
// the system's fixed font.
[[nodiscard]] QString defaultFamily();

// The default family at the whole point size nearest 10.5 pt (14 px at 96 DPI), at any DPI, where
// its glyphs fill their cells without gaps, the larger of two as near: for Noto Sans Mono CJK JP
// 12 pt (16 px, cells 8 px wide, at 96 DPI), since 10 and 11 pt leave gaps. Whole, because the font
// dialog offers whole sizes only: its preset must be the grid's own size.
[[nodiscard]] FontStyle defaultFontStyle();

// Whether the glyphs of `font` fill the grid's cells exactly: every half-width character the
// grid draws advances the same whole number of pixels, and every double-width one twice that.
// Any monospace font draws a correct grid; this one draws it without gaps.
[[nodiscard]] bool keepsGridExact(const QFont& font);
// Whether the family draws in two widths only, double-width characters twice the half-width
// ones.
[[nodiscard]] bool isDualWidth(const QString& family);
// Whether the family is monospace: marked fixed pitch, or with half-width characters that all
// advance alike (the CJK monospace families, which are not marked since their double-width
// characters are a second pitch).
[[nodiscard]] bool isMonospace(const QString& family);

[[nodiscard]] QFont toQFont(const FontStyle& style);
// The colour is not part of a QFont; it is carried over from `colour`.
[[nodiscard]] FontStyle fontStyleFrom(const QFont& font, Colour colour);
// Colour is 0xBBGGRR.
[[nodiscard]] QColor toQColor(Colour colour);

}  // namespace veldran
