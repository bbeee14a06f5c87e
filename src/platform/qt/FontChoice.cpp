#include "platform/qt/FontChoice.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

namespace veldran {

namespace {

constexpr int kPreferredPixelSize = 14;  // at 96 DPI

bool isWholePixels(double v) {
    return std::abs(v - std::round(v)) < 1e-6 && v >= 1.0;
}

bool cellsMeet(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontMetricsF metrics(font);
    const double half = metrics.horizontalAdvance(QChar(u'0'));
    const double full = metrics.horizontalAdvance(QChar(u'\u3042'));
    return isWholePixels(half) && std::abs(full - 2 * half) < 1e-6;
}

}  // namespace

QString defaultFamily() {
    static const QString family = [] {
        const QString preferred = QStringLiteral("Noto Sans Mono CJK JP");
        if (QFontDatabase::families().contains(preferred)) return preferred;
        for (const QString& candidate : QFontDatabase::families(QFontDatabase::Japanese)) {
            if (QFontDatabase::isFixedPitch(candidate)) return candidate;
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

FontSpec defaultFontSpec(const QWidget& reference) {
    const QString family = defaultFamily();
    const double dpi = reference.logicalDpiY();
    const int base = static_cast<int>(std::lround(kPreferredPixelSize * dpi / 96.0));
    int chosen = base;
    // Nearest first, larger before smaller: a slightly bigger grid reads better than a smaller.
    for (const int offset : {0, 1, -1, 2, -2, 3, -3}) {
        if (base + offset > 0 && cellsMeet(family, base + offset)) {
            chosen = base + offset;
            break;
        }
    }
    FontSpec spec;
    spec.family = family.toUtf8().toStdString();
    spec.pointSize = chosen * 72.0 / dpi;
    return spec;
}

QFont toQFont(const FontSpec& spec) {
    QFont font(QString::fromUtf8(spec.family));
    if (spec.pointSize > 0) font.setPointSizeF(spec.pointSize);
    font.setBold(spec.bold);
    font.setItalic(spec.italic);
    font.setUnderline(spec.underline);
    font.setStrikeOut(spec.strikeOut);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

FontSpec fontSpecFrom(const QFont& font, Colour colour) {
    FontSpec spec;
    spec.family = font.family().toUtf8().toStdString();
    spec.pointSize = font.pointSizeF();
    spec.bold = font.bold();
    spec.italic = font.italic();
    spec.underline = font.underline();
    spec.strikeOut = font.strikeOut();
    spec.colour = colour;
    return spec;
}

QColor toQColor(Colour colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace veldran
