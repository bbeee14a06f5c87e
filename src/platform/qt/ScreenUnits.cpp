#include "platform/qt/ScreenUnits.h"

#include <QWidget>
#include <cmath>

namespace veldran {

double twipsPerPixelX(const QWidget& widget) {
    return 1440.0 / widget.logicalDpiX();
}

double twipsPerPixelY(const QWidget& widget) {
    return 1440.0 / widget.logicalDpiY();
}

int twipsToPixelsX(double twips, const QWidget& widget) {
    return static_cast<int>(std::lround(twips / twipsPerPixelX(widget)));
}

int twipsToPixelsY(double twips, const QWidget& widget) {
    return static_cast<int>(std::lround(twips / twipsPerPixelY(widget)));
}

}  // namespace veldran
