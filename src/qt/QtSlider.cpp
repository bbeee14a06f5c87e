// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtSlider.h"

#include <QKeyEvent>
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

    connect(slider_, &QSlider::valueChanged, this,
            [this] { link_.send([](WindowEvents& sink) { sink.sliderChange(); }); });
    connect(slider_, &QSlider::sliderMoved, this,
            [this] { link_.send([](WindowEvents& sink) { sink.sliderScroll(); }); });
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
    slider_->setPageStep(step);
}

int QtSlider::largeChange() const {
    return slider_->pageStep();
}

void QtSlider::setMax(int maximum) {
    slider_->setMaximum(std::max(maximum, 0));
}

int QtSlider::max() const {
    return slider_->maximum();
}

void QtSlider::setValue(int value) {
    slider_->setValue(value);
}

int QtSlider::value() const {
    return slider_->value();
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
