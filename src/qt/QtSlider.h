// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>

#include "platform/Platform.h"

class QSlider;
class QWidget;

namespace veldran {

class SinkLink;

// The vertical track bar "Vscroll": 0 at the top, growing downwards.
class QtSlider final : public QObject, public Slider {
public:
    QtSlider(SinkLink& link, QWidget* parent);

    [[nodiscard]] QSlider* widget() const { return slider_; }

    void setLeft(int x) override;
    void setHeight(int height) override;
    [[nodiscard]] int width() const override;
    void setLargeChange(int step) override;
    [[nodiscard]] int largeChange() const override;
    void setMax(int maximum) override;
    [[nodiscard]] int max() const override;
    void setValue(int value) override;
    [[nodiscard]] int value() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SinkLink& link_;
    QSlider* slider_;
};

}  // namespace veldran
