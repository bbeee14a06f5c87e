// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include "platform/Platform.h"

class QWidget;

namespace veldran {

class QtSurface;
class SinkLink;
class SurfaceWidget;

// The hex pane "bgHex": a drawing surface of its own in the window's client area, hidden until
// the hex view is switched on, read by screen readers as the grid is: as the rows it printed.
class QtHexPane final : public HexPane {
public:
    // `grid` takes the keyboard focus from the pane when it is hidden.
    QtHexPane(SinkLink& link, QWidget* area, QWidget* grid, const FontStyle& font);
    ~QtHexPane() override;
    QtHexPane(const QtHexPane&) = delete;
    QtHexPane& operator=(const QtHexPane&) = delete;

    [[nodiscard]] Surface& surface() override;
    void setShown(bool shown) override;
    [[nodiscard]] bool isShown() const override;

    [[nodiscard]] SurfaceWidget* widget() const { return widget_; }

private:
    SurfaceWidget* widget_;  // owned by the client area
    QWidget* grid_;
    std::unique_ptr<QtSurface> surface_;
};

}  // namespace veldran
