// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/FontChoice.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace veldran {

namespace {

constexpr int kPreferredPixelSize = 14;  // at 96 DPI

// What the grid draws in one cell (ASCII, half-width katakana) and in two (kana, kanji, and the
// "・" of a pair that forms no character).
constexpr std::u16string_view kHalfWidth = u" 0W\uFF71\uFF65";
constexpr std::u16string_view kFullWidth = u"\u3042\u6F22\u30FB";
// Narrow and wide Latin shapes, which a proportional font advances differently.
constexpr std::u16string_view kLatin = u" 0Wi.M|m_";

// The shape of a family is measured large, where FreeType's rounding to 1/64 px is small beside
// the widths, and only that rounding is forgiven.
constexpr int kShapePixelSize = 64;
constexpr double kShapeTolerance = 1.0 / 16;

bool isWholePixels(double v) {
    return std::abs(v - std::round(v)) < 1e-6 && v >= 1.0;
}

bool sameWidth(double a, double b, double tolerance) {
    return std::abs(a - b) < tolerance;
}

bool inTwoWidths(const QFontMetricsF& metrics, double half, double tolerance) {
    for (const char16_t c : kHalfWidth) {
        if (!sameWidth(metrics.horizontalAdvance(QChar(c)), half, tolerance)) return false;
    }
    for (const char16_t c : kFullWidth) {
        if (!sameWidth(metrics.horizontalAdvance(QChar(c)), 2 * half, tolerance)) return false;
    }
    return true;
}

}  // namespace

bool keepsGridExact(const QFont& font) {
    const QFontMetricsF metrics(font);
    const double half = metrics.horizontalAdvance(QChar(kHalfWidth.front()));
    return isWholePixels(half) && inTwoWidths(metrics, half, 1e-6);
}

bool isDualWidth(const QString& family) {
    QFont font(family);
    font.setPixelSize(kShapePixelSize);
    const QFontMetricsF metrics(font);
    const double half = metrics.horizontalAdvance(QChar(kHalfWidth.front()));
    return half >= 1.0 && inTwoWidths(metrics, half, kShapeTolerance);
}

bool isMonospace(const QString& family) {
    if (QFontDatabase::isFixedPitch(family)) return true;
    QFont font(family);
    font.setPixelSize(kShapePixelSize);
    const QFontMetricsF metrics(font);
    const double half = metrics.horizontalAdvance(QChar(kLatin.front()));
    if (half < 1.0) return false;
    for (const char16_t c : kLatin) {
        if (!sameWidth(metrics.horizontalAdvance(QChar(c)), half, kShapeTolerance)) return false;
    }
    return true;
}

QString defaultFamily() {
    static const QString family = [] {
        QString preferred = QStringLiteral("Noto Sans Mono CJK JP");
        if (QFontDatabase::families().contains(preferred)) return preferred;
        for (const QString& candidate : QFontDatabase::families(QFontDatabase::Japanese)) {
            if (isDualWidth(candidate)) return candidate;
        }
        return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    }();
    return family;
}

FontStyle defaultFontStyle() {
    const QString family = defaultFamily();
    // In points, which the screen's logical DPI turns into pixels: a desktop scaled up gets a
    // grid as much larger as its other text.
    const double wanted = kPreferredPixelSize * 72.0 / 96.0;
    const auto distance = [&](int points) { return std::abs(points - wanted); };
    // Nearest first, larger before smaller: a slightly bigger grid reads better than a smaller.
    std::vector<int> sizes;
    for (int points = std::max(1, static_cast<int>(wanted) - 3); points <= wanted + 3; ++points)
        sizes.push_back(points);
    std::stable_sort(sizes.begin(), sizes.end(), [&](int a, int b) {
        return distance(a) < distance(b) || (distance(a) == distance(b) && a > b);
    });
    int chosen = sizes.front();
    for (const int points : sizes) {
        QFont candidate(family);
        candidate.setPointSize(points);
        if (keepsGridExact(candidate)) {
            chosen = points;
            break;
        }
    }
    FontStyle style;
    style.family = family.toUtf8().toStdString();
    style.pointSize = chosen;
    return style;
}

QFont toQFont(const FontStyle& style) {
    QFont font(QString::fromUtf8(style.family));
    if (style.pointSize > 0) font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    font.setItalic(style.italic);
    font.setUnderline(style.underline);
    font.setStrikeOut(style.strikeOut);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

FontStyle fontStyleFrom(const QFont& font, Colour colour) {
    FontStyle style;
    style.family = font.family().toUtf8().toStdString();
    style.pointSize = font.pointSizeF();
    style.bold = font.bold();
    style.italic = font.italic();
    style.underline = font.underline();
    style.strikeOut = font.strikeOut();
    style.colour = colour;
    return style;
}

QColor toQColor(Colour colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace veldran
