// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtSlider.h"

#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "qt/InputBits.h"
#include "qt/KeyMap.h"
#include "qt/ScreenUnits.h"
#include "qt/SinkLink.h"

namespace veldran {

namespace {

constexpr double kWidthTwips = 270;

}  // namespace

QtSlider::QtSlider(SinkLink& link, QWidget* parent)
    : link_(link), slider_(new QSlider(Qt::Vertical, parent)) {
    slider_->setObjectName(QStringLiteral("Vscroll"));
    slider_->setAccessibleName(QStringLiteral("スクロール"));
    slider_->setAccessibleDescription(QStringLiteral("表示位置"));
    slider_->setRange(0, 0);
    slider_->setSingleStep(1);
    // Qt puts a vertical slider's minimum at the bottom; here the top is 0 and Down adds.
    slider_->setInvertedAppearance(true);
    slider_->setInvertedControls(true);
    slider_->setFocusPolicy(Qt::StrongFocus);
    slider_->setGeometry(0, 0, twipsToPixelsX(kWidthTwips, *slider_), slider_->height());
    slider_->installEventFilter(this);

    connect(slider_, &QSlider::actionTriggered, this, &QtSlider::takeAction);
    connect(slider_, &QSlider::valueChanged, this, &QtSlider::takePosition);
    connect(slider_, &QSlider::sliderMoved, this,
            [this] { link_.send([](WindowEvents& sink) { sink.sliderScroll(); }); });
}

void QtSlider::takeAction(int action) {
    std::int64_t next = value_;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            next = value_ + 1;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            next = value_ - 1;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            next = value_ + largeChange_;
            break;
        case QAbstractSlider::SliderPageStepSub:
            next = value_ - largeChange_;
            break;
        case QAbstractSlider::SliderToMinimum:
            next = 0;
            break;
        case QAbstractSlider::SliderToMaximum:
            next = max_;
            break;
        case QAbstractSlider::SliderMove:
            // A drag goes to the row the thumb stands for; a wheel turn moves by its steps.
            next = slider_->isSliderDown()
                       ? scale_.valueFor(slider_->sliderPosition())
                       : value_ + (slider_->sliderPosition() - slider_->value());
            break;
        default:
            return;
    }
    next = std::clamp<std::int64_t>(next, 0, max_);
    const int position = scale_.positionFor(next);
    slider_->setSliderPosition(position);
    if (position == slider_->value()) {
        // The widget's value stays, so it tells nothing: the row changes here.
        changeTo(next);
    } else {
        stepTo_ = next;  // the widget takes the position once this returns
    }
}

void QtSlider::takePosition(int position) {
    const std::int64_t next = stepTo_ ? *stepTo_ : scale_.valueFor(position);
    stepTo_.reset();
    changeTo(next);
}

void QtSlider::changeTo(std::int64_t value) {
    if (value == value_) return;
    value_ = value;
    link_.send([](WindowEvents& sink) { sink.sliderChange(); });
}

void QtSlider::setLeft(int x) {
    slider_->move(x, 0);
}

void QtSlider::setHeight(int height) {
    slider_->resize(slider_->width(), std::max(height, 0));
}

int QtSlider::width() const {
    return slider_->width();
}

void QtSlider::setLargeChange(int step) {
    largeChange_ = step;
    slider_->setPageStep(step);
}

int QtSlider::largeChange() const {
    return largeChange_;
}

void QtSlider::setMax(std::int64_t maximum) {
    max_ = std::max<std::int64_t>(maximum, 0);
    scale_ = SliderScale(max_);
    const std::int64_t kept = std::min(value_, max_);
    {
        // The widget's own clamping would tell a position, not a row: the row is told below.
        const QSignalBlocker quiet(slider_);
        slider_->setMaximum(scale_.positions());
        slider_->setValue(scale_.positionFor(kept));
    }
    changeTo(kept);
}

std::int64_t QtSlider::max() const {
    return max_;
}

void QtSlider::setValue(std::int64_t value) {
    value = std::clamp<std::int64_t>(value, 0, max_);
    {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(scale_.positionFor(value));
    }
    changeTo(value);
}

std::int64_t QtSlider::value() const {
    return value_;
}

bool QtSlider::eventFilter(QObject* watched, QEvent* event) {
    if (watched == slider_ && event->type() == QEvent::KeyRelease) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) {
            const int code = virtualKeyFor(*key);
            const int shift = shiftMaskFor(key->modifiers());
            link_.send([&](WindowEvents& sink) { sink.sliderKeyUp(code, shift); });
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace veldran
