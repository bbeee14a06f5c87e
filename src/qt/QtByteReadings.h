// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QDockWidget>
#include <QPointer>
#include <QTableWidget>
#include <vector>

#include "platform/Platform.h"

class QMainWindow;

namespace veldran {

class SinkLink;

// The data inspector as a dock beside the drawing area, made the first time it is shown: a
// table of what the bytes read as and their values, which Ctrl+C or its context menu copies.
// Closing the dock tells the program.
class QtInspector final : public Inspector {
public:
    QtInspector(SinkLink& link, QMainWindow& frame);
    ~QtInspector() override;
    QtInspector(const QtInspector&) = delete;
    QtInspector& operator=(const QtInspector&) = delete;

    void setShown(bool shown) override;
    [[nodiscard]] bool isShown() const override;
    void setRows(std::span<const InspectorRow> rows) override;

    // Null until first shown.
    [[nodiscard]] QDockWidget* dock() const { return dock_; }
    [[nodiscard]] QTableWidget* table() const { return table_; }

private:
    void build();

    SinkLink& link_;
    QMainWindow& frame_;
    QPointer<QDockWidget> dock_;
    QPointer<QTableWidget> table_;
    std::vector<InspectorRow> rows_;
};

}  // namespace veldran
