// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A platform that shows nothing, for fuzz targets that run the program's handlers: a fixed
// window of `cols` x `rows` cells of 8 x 16 pixels, a slider that clamps, and counters for
// what the targets check.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/SurfaceFrame.h"

namespace veldran::fuzz {

class NullWindow final : public MainWindow {
public:
    void setCaption(const std::string& c) override { caption_ = c; }
    [[nodiscard]] std::string caption() const override { return caption_; }
    [[nodiscard]] int clientWidth() const override { return width; }
    [[nodiscard]] int clientHeight() const override { return height; }
    void setOuterWidthTwips(double) override {}
    [[nodiscard]] bool isMinimized() const override { return false; }
    [[nodiscard]] bool isMaximized() const override { return true; }
    [[nodiscard]] double windowTextWidth(std::u16string_view t) const override {
        return 8.0 * static_cast<double>(t.size());
    }
    [[nodiscard]] double twipsPerPixelX() const override { return 15; }
    void endProgram() override {}
    void setBusy(bool) override {}
    void paintNow() override {}
    void announce(const std::string&) override {}
    int width = 16 * 8 + 18;
    int height = 20 * 16 + 20;

private:
    std::string caption_;
};

// Keeps what a redraw told it, for the targets that read the grid as a screen reader does.
class NullSurface final : public Surface {
public:
    void clear() override { frame_.reset(true); }
    void printRow(int y, std::u16string_view text, std::span<const int> xs) override {
        frame_.addRow(y, text, xs);
    }
    void drawLine(int, int, int, int, Colour) override {}
    void drawBox(int, int, int, int, Colour) override {}
    [[nodiscard]] double textWidth(std::u16string_view t) const override {
        return 8.0 * static_cast<double>(t.size());
    }
    [[nodiscard]] double textHeight(std::u16string_view) const override { return 16; }
    [[nodiscard]] FontStyle font() const override { return {}; }
    void setFont(const FontStyle&) override {}
    void setSize(int, int) override {}
    void setLeft(int) override {}
    [[nodiscard]] int width() const override { return 0; }
    [[nodiscard]] int height() const override { return 0; }
    void setTextMarks(const TextMarks& marks) override { marks_ = marks; }
    void setTakesEveryKey(bool) override {}

    [[nodiscard]] const SurfaceFrame& frame() const { return frame_; }
    [[nodiscard]] const TextMarks& marks() const { return marks_; }

private:
    SurfaceFrame frame_;
    TextMarks marks_;
};

class NullSlider final : public Slider {
public:
    void setLeft(int) override {}
    void setHeight(int) override {}
    [[nodiscard]] int width() const override { return 18; }
    void setLargeChange(int step) override { large_ = step; }
    [[nodiscard]] int largeChange() const override { return large_; }
    void setMax(std::int64_t m) override {
        max_ = std::max<std::int64_t>(m, 0);
        value_ = std::min(value_, max_);
    }
    [[nodiscard]] std::int64_t max() const override { return max_; }
    void setValue(std::int64_t v) override { value_ = std::clamp<std::int64_t>(v, 0, max_); }
    [[nodiscard]] std::int64_t value() const override { return value_; }

private:
    int large_ = 0;
    std::int64_t max_ = 1, value_ = 0;
};

class NullStatusBar final : public StatusBar {
public:
    void setPanelKind(int, PanelKind) override {}
    void setPanelText(int panel, const std::string& text) override { texts_[slot(panel)] = text; }
    [[nodiscard]] std::string panelText(int panel) const override { return texts_[slot(panel)]; }
    void setPanelWidth(int, int) override {}
    [[nodiscard]] int panelWidth(int) const override { return 0; }
    void setPanelVisible(int, bool) override {}
    [[nodiscard]] bool isPanelVisible(int) const override { return true; }
    void setPanelDescription(int, const std::string&) override {}
    [[nodiscard]] int height() const override { return 20; }

private:
    static std::size_t slot(int panel) {
        return static_cast<std::size_t>(std::clamp(panel, 1, kPanelCount) - 1);
    }
    std::string texts_[kPanelCount];
};

class NullMenus final : public Menus {
public:
    void build(std::span<const MenuItemDesign>) override {}
    void setCaption(MenuId, int, const std::string&) override {}
    [[nodiscard]] std::string caption(MenuId, int) const override { return {}; }
    void setChecked(MenuId, int, bool) override {}
    [[nodiscard]] bool isChecked(MenuId, int) const override { return false; }
    [[nodiscard]] bool isEnabled(MenuId, int) const override { return true; }
    [[nodiscard]] bool isVisible(MenuId, int) const override { return true; }
    void setAltNavigation(bool) override {}
    void setExtraShortcuts(bool) override {}
};

class NullTimer final : public Timer {
public:
    void setEnabled(bool e) override { enabled_ = e; }
    [[nodiscard]] bool isEnabled() const override { return enabled_; }

private:
    bool enabled_ = false;
};

class NullDialogs final : public Dialogs {
public:
    void setFileDialogTitle(const std::string&) override {}
    void setFont(const FontStyle&) override {}
    [[nodiscard]] FontStyle font() const override { return {}; }
    [[nodiscard]] std::optional<std::string> showOpen() override { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> showOpenToSave() override { return std::nullopt; }
    [[nodiscard]] std::optional<std::string> showSave() override { return std::nullopt; }
    [[nodiscard]] bool showFont() override { return false; }
    [[nodiscard]] std::string inputBox(const std::string&, const std::string&,
                                       const std::string&) override {
        return {};
    }
};

class CountingMessageBox final : public MessageBox {
public:
    using MessageBox::show;
    void show(const MessageText& message, const std::string&) override {
        ++shown;
        last = message.text;
    }
    [[nodiscard]] Answer ask(const std::string& text, const std::string&, bool) override {
        ++shown;
        last = text;
        return Answer::No;
    }
    int shown = 0;
    std::string last;
};

class NullNotifier final : public Notifier {
public:
    void notify() override {}
};

class CountingBeep final : public Beep {
public:
    void beep() override { ++count; }
    int count = 0;
};

class NullClipboard final : public Clipboard {
public:
    void readText(const std::function<void(std::u16string_view)>& use) const override { use({}); }
    void readUtf8(const std::function<void(std::string_view)>& use) const override { use({}); }
    void writeText(std::size_t maxUnits,
                   const std::function<std::size_t(std::span<char16_t>)>& fill) override {
        std::u16string text(maxUnits, u'\0');
        text.resize(fill(text));
    }
    void writeAsciiText(std::size_t maxChars,
                        const std::function<std::size_t(std::span<char>)>& fill) override {
        std::string text(maxChars, '\0');
        text.resize(fill(text));
    }
};

class NullHexPane final : public HexPane {
public:
    [[nodiscard]] NullSurface& surface() override { return surface_; }
    void setShown(bool shown) override { shown_ = shown; }
    [[nodiscard]] bool isShown() const override { return shown_; }

private:
    NullSurface surface_;
    bool shown_ = false;
};

class NullInspector final : public Inspector {
public:
    void setShown(bool shown) override { shown_ = shown; }
    [[nodiscard]] bool isShown() const override { return shown_; }
    void setRows(std::span<const InspectorRow>) override {}

private:
    bool shown_ = false;
};

class NullPlatform final : public Platform {
public:
    [[nodiscard]] NullWindow& window() override { return window_; }
    [[nodiscard]] NullSurface& surface() override { return surface_; }
    [[nodiscard]] NullSlider& slider() override { return slider_; }
    [[nodiscard]] NullStatusBar& statusBar() override { return status_; }
    [[nodiscard]] NullMenus& menus() override { return menus_; }
    [[nodiscard]] NullTimer& loadTimer() override { return timer_; }
    [[nodiscard]] NullDialogs& dialogs() override { return dialogs_; }
    [[nodiscard]] CountingMessageBox& messageBox() override { return messages_; }
    [[nodiscard]] CountingBeep& beep() override { return beep_; }
    [[nodiscard]] NullClipboard& clipboard() override { return clipboard_; }
    [[nodiscard]] NullNotifier& notifier() override { return notifier_; }
    [[nodiscard]] NullHexPane& hexPane() override { return hexPane_; }
    [[nodiscard]] NullInspector& inspector() override { return inspector_; }
    void setEventSink(WindowEvents*) override {}

private:
    NullWindow window_;
    NullSurface surface_;
    NullSlider slider_;
    NullStatusBar status_;
    NullMenus menus_;
    NullTimer timer_;
    NullDialogs dialogs_;
    CountingMessageBox messages_;
    CountingBeep beep_;
    NullClipboard clipboard_;
    NullNotifier notifier_;
    NullHexPane hexPane_;
    NullInspector inspector_;
};

}  // namespace veldran::fuzz
