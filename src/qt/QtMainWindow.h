// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/Platform.h"

namespace veldran {

class Announcer;
class MainFrame;
class SinkLink;

class QtMainWindow final : public MainWindow {
public:
    QtMainWindow(SinkLink& link, MainFrame& frame);

    void setCaption(const std::string& caption) override;
    [[nodiscard]] std::string caption() const override { return caption_; }
    [[nodiscard]] int clientWidth() const override;
    [[nodiscard]] int clientHeight() const override;
    void setOuterWidthTwips(double twips) override;
    [[nodiscard]] bool isMinimized() const override;
    [[nodiscard]] bool isMaximized() const override;
    [[nodiscard]] double windowTextWidth(std::u16string_view text) const override;
    [[nodiscard]] double twipsPerPixelX() const override;
    void endProgram() override;
    void setBusy(bool busy) override;
    void paintNow() override;
    void announce(const std::string& message) override;
    // What must be brought up to date before the window is painted at once.
    void setBeforePaintNow(std::function<void()> prepare) { beforePaintNow_ = std::move(prepare); }

private:
    SinkLink& link_;
    MainFrame& frame_;
    Announcer* announcer_;  // a child of the frame
    std::string caption_;   // as given: a file name in it may be bytes that are not UTF-8
    int busy_ = 0;          // nesting depth of setBusy(true)
    std::function<void()> beforePaintNow_;
};

}  // namespace veldran
