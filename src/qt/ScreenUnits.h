// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QWidget;

namespace veldran {

// Twips are 1/1440 inch; the logical DPI of the widget's screen converts them.
[[nodiscard]] double twipsPerPixelX(const QWidget& widget);
[[nodiscard]] double twipsPerPixelY(const QWidget& widget);
[[nodiscard]] int twipsToPixelsX(double twips, const QWidget& widget);
[[nodiscard]] int twipsToPixelsY(double twips, const QWidget& widget);

}  // namespace veldran
