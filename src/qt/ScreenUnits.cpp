// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/ScreenUnits.h"

#include <QWidget>

#include "platform/Twips.h"

namespace veldran {

double twipsPerPixelX(const QWidget& widget) {
    return twipsPerPixel(widget.logicalDpiX());
}

double twipsPerPixelY(const QWidget& widget) {
    return twipsPerPixel(widget.logicalDpiY());
}

int twipsToPixelsX(double twips, const QWidget& widget) {
    return twipsToPixels(twips, twipsPerPixelX(widget));
}

int twipsToPixelsY(double twips, const QWidget& widget) {
    return twipsToPixels(twips, twipsPerPixelY(widget));
}

}  // namespace veldran
