#include "platform/qt/PanelRow.h"

#include <QLabel>
#include <algorithm>

namespace veldran {

PanelRow::PanelRow(QWidget* parent) : QWidget(parent) {
    for (int i = 0; i < StatusBar::kPanelCount; ++i) {
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        label->setIndent(2);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        labels_[i] = label;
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
    return height;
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
}

}  // namespace veldran
