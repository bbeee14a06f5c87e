#pragma once

#include <QWidget>
#include <array>

#include "platform/Platform.h"

class QLabel;

namespace veldran {

// The twelve panels side by side, in panel order. Panel 1 takes the width the other visible
// panels leave (never below kFirstPanelMinimum); when the row is narrower than that, the panels
// on the right are cut off instead of squeezed, so their widths stay what the program set, and
// the window can still be made narrow.
class PanelRow final : public QWidget {
public:
    static constexpr int kFirstPanelMinimum = 60;
    static constexpr int kGap = 2;

    explicit PanelRow(QWidget* parent);

    // Panels are numbered 1 to StatusBar::kPanelCount.
    [[nodiscard]] QLabel* label(int panel) const { return labels_[panel - 1]; }
    void setPanelWidth(int panel, int width);
    [[nodiscard]] int fixedWidth(int panel) const { return widths_[panel - 1]; }
    void setPanelVisible(int panel, bool visible);
    [[nodiscard]] bool isPanelVisible(int panel) const { return visible_[panel - 1]; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    [[nodiscard]] int othersWidth() const;
    [[nodiscard]] int rowHeight() const;

    std::array<QLabel*, StatusBar::kPanelCount> labels_{};
    std::array<int, StatusBar::kPanelCount> widths_{};
    std::array<bool, StatusBar::kPanelCount> visible_{};
};

}  // namespace veldran
