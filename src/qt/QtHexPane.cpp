// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtHexPane.h"

#include "qt/QtSurface.h"
#include "qt/SurfaceWidget.h"

namespace veldran {

QtHexPane::QtHexPane(SinkLink& link, QWidget* area, QWidget* grid, const FontStyle& font)
    : widget_(new SurfaceWidget(link, area)), grid_(grid) {
    widget_->hide();
    widget_->setObjectName(QStringLiteral("bgHex"));
    widget_->setHexPane(true);
    widget_->setAccessibleName(QStringLiteral("16進表示"));
    widget_->setAccessibleDescription(QStringLiteral("各行のアドレスと16進のバイト"));
    surface_ = std::make_unique<QtSurface>(*widget_, font, QtSurface::Role::HexPane);
}

QtHexPane::~QtHexPane() = default;

Surface& QtHexPane::surface() {
    return *surface_;
}

void QtHexPane::setShown(bool shown) {
    if (!shown && widget_->hasFocus()) grid_->setFocus();
    widget_->setVisible(shown);
}

bool QtHexPane::isShown() const {
    return !widget_->isHidden();
}

}  // namespace veldran
