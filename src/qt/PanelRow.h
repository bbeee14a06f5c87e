// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QLabel>
#include <QWidget>
#include <array>

#include "platform/Platform.h"

namespace veldran {

// One panel: flat, its text from the left edge. A text too long for the panel fades out at the
// right edge, and the tool tip then holds the whole of it.
class PanelLabel final : public QLabel {
public:
    explicit PanelLabel(QWidget* parent);

    void setPanelText(const QString& text);
    [[nodiscard]] bool textFits() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshToolTip();
};

// The twelve panels side by side, in panel order, in a font sized for the panels' widths.
// Panel 1 takes the width the other visible panels leave (never below kFirstPanelMinimum); when
// the row is narrower than that, the panels on the right are cut off instead of squeezed, so
// their widths stay what the program set, and the window can still be made narrow.
class PanelRow final : public QWidget {
public:
    static constexpr int kFirstPanelMinimum = 60;
    // A one-pixel separator in the middle, a pixel of air on either side.
    static constexpr int kGap = 3;

    explicit PanelRow(QWidget* parent);

    // Panels are numbered 1 to StatusBar::kPanelCount.
    [[nodiscard]] PanelLabel* label(int panel) const { return labels_[panel - 1]; }
    void setText(int panel, const QString& text) { label(panel)->setPanelText(text); }
    void setPanelWidth(int panel, int width);
    [[nodiscard]] int fixedWidth(int panel) const { return widths_[panel - 1]; }
    void setPanelVisible(int panel, bool visible);
    [[nodiscard]] bool isPanelVisible(int panel) const { return visible_[panel - 1]; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void relayout();
    [[nodiscard]] int othersWidth() const;
    [[nodiscard]] int rowHeight() const;

    std::array<PanelLabel*, StatusBar::kPanelCount> labels_{};
    std::array<int, StatusBar::kPanelCount> widths_{};
    std::array<bool, StatusBar::kPanelCount> visible_{};
};

}  // namespace veldran
