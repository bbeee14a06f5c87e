// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/PanelRow.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "qt/FontChoice.h"
#include "qt/ScreenUnits.h"

namespace veldran {

namespace {

// The status font is 9.75 points high, and a panel gives each character 75 twips: the address's
// eight digits fit in its 600, the date's ten characters in its 800.
constexpr double kStatusPointSize = 9.75;
constexpr double kStatusCharTwips = 75;
constexpr int kNarrowestStretch = 50;

double charAdvance(const QFont& font, const QWidget& widget) {
    return QFontMetricsF(font, &widget).horizontalAdvance(QChar(u'0'));
}

// The grid's family at the status font's height, its glyphs narrowed until a character takes no
// more than its 75 twips; smaller only where the font cannot be narrowed.
QFont statusFont(const QWidget& widget) {
    QFont font(defaultFamily());
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(kStatusPointSize);
    const double room = kStatusCharTwips / twipsPerPixelX(widget) + 1e-6;
    const double natural = charAdvance(font, widget);
    if (natural <= room) return font;
    const int widest = static_cast<int>(std::ceil(100 * room / natural));
    for (int stretch = widest; stretch >= kNarrowestStretch; --stretch) {
        font.setStretch(stretch);
        if (charAdvance(font, widget) <= room) return font;
    }
    font.setStretch(QFont::Unstretched);
    for (double points = kStatusPointSize; points > 1; points -= 0.25) {
        font.setPointSizeF(points);
        if (charAdvance(font, widget) <= room) break;
    }
    return font;
}

}  // namespace

PanelLabel::PanelLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFrameStyle(QFrame::NoFrame);
    setIndent(0);
    setMargin(0);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void PanelLabel::setPanelText(const QString& text) {
    if (text == this->text()) return;
    setText(text);
    refreshToolTip();
}

bool PanelLabel::textFits() const {
    return fontMetrics().horizontalAdvance(text()) <= contentsRect().width();
}

void PanelLabel::refreshToolTip() {
    const QString tip = textFits() ? QString() : text();
    if (toolTip() == tip) return;
    setToolTip(tip);
    // A shown tip would otherwise keep the text it came up with, through a whole load.
    if (QToolTip::isVisible() && underMouse()) QToolTip::showText(QCursor::pos(), tip, this);
}

void PanelLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) refreshToolTip();
}

void PanelLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refreshToolTip();
}

void PanelLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (textFits()) return;
    // A cut number would read as a whole, smaller one.
    const QRect r = contentsRect();
    const int fade = std::min(r.width(), fontMetrics().horizontalAdvance(QChar(u'0')));
    QColor background = palette().color(backgroundRole());
    QLinearGradient gradient(r.right() + 1 - fade, 0, r.right() + 1, 0);
    background.setAlpha(0);
    gradient.setColorAt(0, background);
    background.setAlpha(255);
    gradient.setColorAt(1, background);
    QPainter painter(this);
    painter.fillRect(QRect(r.right() + 1 - fade, r.top(), fade, r.height()), gradient);
}

PanelRow::PanelRow(QWidget* parent) : QWidget(parent) {
    setFont(statusFont(*this));
    for (int i = 0; i < StatusBar::kPanelCount; ++i) {
        labels_[i] = new PanelLabel(this);
        widths_[i] = 0;
        visible_[i] = true;
    }
    labels_[0]->setMinimumWidth(kFirstPanelMinimum);
    relayout();
}

void PanelRow::setPanelWidth(int panel, int width) {
    widths_[panel - 1] = std::max(width, 0);
    if (panel != 1) labels_[panel - 1]->setFixedWidth(widths_[panel - 1]);
    updateGeometry();
    relayout();
}

void PanelRow::setPanelVisible(int panel, bool visible) {
    visible_[panel - 1] = visible;
    labels_[panel - 1]->setVisible(visible);
    updateGeometry();
    relayout();
}

int PanelRow::othersWidth() const {
    int total = 0;
    for (int i = 1; i < StatusBar::kPanelCount; ++i) {
        if (visible_[i]) total += widths_[i] + kGap;
    }
    return total;
}

int PanelRow::rowHeight() const {
    int height = 0;
    for (const QLabel* label : labels_) height = std::max(height, label->sizeHint().height());
    return height + 2;
}

QSize PanelRow::sizeHint() const {
    return {kFirstPanelMinimum + othersWidth(), rowHeight()};
}

QSize PanelRow::minimumSizeHint() const {
    return {kFirstPanelMinimum, rowHeight()};
}

void PanelRow::resizeEvent(QResizeEvent*) {
    relayout();
}

void PanelRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Mid));
    for (int i = 1; i < StatusBar::kPanelCount; ++i) {
        if (!visible_[i]) continue;
        const int x = labels_[i]->x() - kGap / 2 - 1;
        painter.drawLine(x, 1, x, height() - 2);
    }
}

void PanelRow::relayout() {
    const int first = std::max(kFirstPanelMinimum, width() - othersWidth());
    int x = 0;
    for (int i = 0; i < StatusBar::kPanelCount; ++i) {
        if (!visible_[i]) continue;
        const int w = i == 0 ? first : widths_[i];
        if (i > 0) x += kGap;
        labels_[i]->setGeometry(x, 0, w, height());
        x += w;
    }
    update();
}

}  // namespace veldran
