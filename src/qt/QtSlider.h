// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <cstdint>
#include <optional>

#include "platform/Platform.h"
#include "platform/SliderScale.h"

class QSlider;
class QWidget;

namespace veldran {

class SinkLink;

// The vertical track bar "Vscroll": 0 at the top, growing downwards. Its value is a row, which
// the widget's int positions stand for one to one, or proportionally where there are more rows;
// every step the widget takes (a key, a wheel notch, a click beside the thumb) moves the value
// by exactly its number of rows, and a drag of the thumb goes to the row its position stands for.
class QtSlider final : public QObject, public Slider {
public:
    QtSlider(SinkLink& link, QWidget* parent);

    [[nodiscard]] QSlider* widget() const { return slider_; }

    void setLeft(int x) override;
    void setHeight(int height) override;
    [[nodiscard]] int width() const override;
    void setLargeChange(int step) override;
    [[nodiscard]] int largeChange() const override;
    void setMax(std::int64_t maximum) override;
    [[nodiscard]] std::int64_t max() const override;
    void setValue(std::int64_t value) override;
    [[nodiscard]] std::int64_t value() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row a step of the widget leads to, before the widget takes its position.
    void takeAction(int action);
    void takePosition(int position);
    // The value, with the change event when it really changes.
    void changeTo(std::int64_t value);

    SinkLink& link_;
    QSlider* slider_;
    SliderScale scale_{0};
    std::int64_t max_ = 0;
    std::int64_t value_ = 0;
    int largeChange_ = 0;
    std::optional<std::int64_t> stepTo_;  // the row of a step under way, exact
};

}  // namespace veldran
