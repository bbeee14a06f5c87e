// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// A platform for tests: records what the program shows, answers dialogs from a script, and
// lets a test raise window events. Slider and window behave as the real ones do: setting a
// value or a maximum raises the change event at once, a real client-size change the resize.

#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/BulkAllocator.h"
#include "platform/GridText.h"
#include "platform/Platform.h"

namespace veldran::fake {

struct SurfaceOp {
    enum class Kind { Clear, Row, Line, Box } kind = Kind::Clear;
    int y = 0;
    std::u16string text;
    std::vector<int> xs;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Colour colour = 0;
};

class FakeWindow final : public MainWindow {
public:
    explicit FakeWindow(WindowEvents*& sink) : sink_(sink) {}
    void setCaption(const std::string& caption) override { caption_ = caption; }
    [[nodiscard]] std::string caption() const override { return caption_; }
    [[nodiscard]] int clientWidth() const override { return clientWidth_; }
    [[nodiscard]] int clientHeight() const override { return clientHeight_; }
    void setOuterWidthTwips(double twips) override;
    [[nodiscard]] bool isMinimized() const override { return minimized; }
    [[nodiscard]] bool isMaximized() const override { return maximized; }
    [[nodiscard]] double windowTextWidth(std::u16string_view text) const override {
        return windowCharWidth * static_cast<double>(text.size());
    }
    [[nodiscard]] double twipsPerPixelX() const override { return twipsPerPixel; }
    void endProgram() override { ++endProgramCalls; }
    void setBusy(bool busy) override {
        busyDepth += busy ? 1 : -1;
        if (busy) ++busyCalls;
    }
    void paintNow() override {
        ++paintNowCalls;
        if (onPaintNow) onPaintNow();
    }
    void announce(const std::string& message) override { announcements.push_back(message); }

    // Changes the client size as the user would, raising the resize event when it changes.
    void resizeClient(int width, int height);
    // The client size whose drawing area holds cols x rows cells of the fake's 8 x 16 pixels,
    // beside the slider (18 pixels) and above the status bar (20 pixels).
    void resizeToGrid(int cols, int rows) { resizeClient(cols * 8 + 18, rows * 16 + 20); }

    bool minimized = false;
    bool maximized = false;
    int screenWidth = 1920;  // the widest outer width the screen shows, in pixels
    double windowCharWidth = 8;
    double twipsPerPixel = 15;
    int frameWidth = 4;  // on each side
    int endProgramCalls = 0;
    int busyDepth = 0;  // > 0 while the busy pointer shows
    int busyCalls = 0;
    int paintNowCalls = 0;
    std::function<void()> onPaintNow;  // what a test looks at when the window is painted at once
    std::vector<std::string> announcements;  // what a screen reader was told, in order
    std::vector<double> outerWidthRequests;  // twips

private:
    WindowEvents*& sink_;
    std::string caption_;
    int clientWidth_ = 311;
    int clientHeight_ = 242;
};

class FakeSurface final : public Surface {
public:
    void clear() override { ops.push_back(SurfaceOp{}); }
    void printRow(int y, std::u16string_view text, std::span<const int> xs) override;
    void drawLine(int x1, int y1, int x2, int y2, Colour colour) override;
    void drawBox(int x1, int y1, int x2, int y2, Colour colour) override;
    [[nodiscard]] double textWidth(std::u16string_view text) const override;
    [[nodiscard]] double textHeight(std::u16string_view text) const override;
    [[nodiscard]] FontStyle font() const override { return font_; }
    void setFont(const FontStyle& font) override { font_ = font; }
    void setSize(int width, int height) override { width_ = width, height_ = height; }
    void setLeft(int x) override { left = x; }
    [[nodiscard]] int width() const override { return width_; }
    [[nodiscard]] int height() const override { return height_; }
    void setTextMarks(const TextMarks& given) override { marks = given; }
    void setTakesEveryKey(bool on) override { takesEveryKey = on; }

    TextMarks marks;
    bool takesEveryKey = false;
    int left = 0;

    // The operations since the last clear, of one kind.
    [[nodiscard]] std::vector<SurfaceOp> lastFrame(SurfaceOp::Kind kind) const;
    // What a screen reader reads after the last redraw, as the Qt surface gives it: the rows of
    // the last frame that hold text and start within the surface, with the marks that ended it.
    [[nodiscard]] GridText screenText() const;
    [[nodiscard]] int clearCount() const;

    std::vector<SurfaceOp> ops;
    // Character width and line height by font family; other families measure 8 x 16.
    std::map<std::string, std::pair<double, double>> metricsByFamily;

private:
    FontStyle font_{"Fake Mono", 10.5};
    int width_ = 0;
    int height_ = 0;
};

class FakeSlider final : public Slider {
public:
    explicit FakeSlider(WindowEvents*& sink) : sink_(sink) {}
    void setLeft(int x) override { left = x; }
    void setHeight(int h) override { height = h; }
    [[nodiscard]] int width() const override { return 18; }
    void setLargeChange(int step) override { largeChange_ = step; }
    [[nodiscard]] int largeChange() const override { return largeChange_; }
    void setMax(std::int64_t maximum) override;
    [[nodiscard]] std::int64_t max() const override { return max_; }
    void setValue(std::int64_t value) override;
    [[nodiscard]] std::int64_t value() const override { return value_; }

    // The user dragging the thumb: the scroll event, then the change event.
    void dragTo(std::int64_t value);

    int left = 0;
    int height = 0;
    int changeEvents = 0;

private:
    void changeTo(std::int64_t value);
    WindowEvents*& sink_;
    int largeChange_ = 0;
    std::int64_t max_ = 10;
    std::int64_t value_ = 0;
};

class FakeStatusBar final : public StatusBar {
public:
    void setPanelKind(int panel, PanelKind kind) override { at(panel).kind = kind; }
    void setPanelText(int panel, const std::string& text) override;
    [[nodiscard]] std::string panelText(int panel) const override { return at(panel).text; }
    void setPanelWidth(int panel, int width) override { at(panel).width = width; }
    [[nodiscard]] int panelWidth(int panel) const override { return at(panel).width; }
    void setPanelVisible(int panel, bool visible) override { at(panel).visible = visible; }
    [[nodiscard]] bool isPanelVisible(int panel) const override { return at(panel).visible; }
    void setPanelDescription(int panel, const std::string& description) override {
        at(panel).description = description;
    }
    [[nodiscard]] int height() const override { return 20; }
    [[nodiscard]] PanelKind kind(int panel) const { return at(panel).kind; }

    struct Panel {
        PanelKind kind = PanelKind::Text;
        std::string text;
        int width = 0;
        bool visible = true;
        std::string description;
        std::vector<std::string> history;  // every text written, in order
    };
    [[nodiscard]] Panel& at(int panel);
    [[nodiscard]] const Panel& at(int panel) const;

private:
    Panel panels_[kPanelCount];
};

class FakeMenus final : public Menus {
public:
    void build(std::span<const MenuItemDesign> designs) override;
    void setCaption(MenuId menu, int index, const std::string& caption) override;
    [[nodiscard]] std::string caption(MenuId menu, int index) const override;
    void setChecked(MenuId menu, int index, bool checked) override;
    [[nodiscard]] bool isChecked(MenuId menu, int index) const override;
    [[nodiscard]] bool isEnabled(MenuId menu, int index) const override;
    [[nodiscard]] bool isVisible(MenuId menu, int index) const override;
    void setAltNavigation(bool enabled) override { altNavigation = enabled; }
    void setExtraShortcuts(bool enabled) override { extraShortcuts = enabled; }

    bool altNavigation = true;
    bool extraShortcuts = true;
    struct Item {
        MenuItemDesign design;
        bool checked = false;
    };
    [[nodiscard]] const Item* find(MenuId menu, int index) const;
    std::vector<Item> items;
};

class FakeTimer final : public Timer {
public:
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    [[nodiscard]] bool isEnabled() const override { return enabled_; }

private:
    bool enabled_ = false;
};

struct InputPrompt {
    std::string prompt, title, defaultAnswer;
};

class FakeDialogs final : public Dialogs {
public:
    void setFileDialogTitle(const std::string& title) override { fileDialogTitle = title; }
    void setFont(const FontStyle& font) override { font_ = font; }
    [[nodiscard]] FontStyle font() const override { return font_; }
    [[nodiscard]] std::optional<std::string> showOpen() override;
    // Takes its answer from openAnswers, as the same open dialog; counted in openToSaveShown.
    [[nodiscard]] std::optional<std::string> showOpenToSave() override;
    [[nodiscard]] std::optional<std::string> showSave() override;
    [[nodiscard]] bool showFont() override;
    [[nodiscard]] std::string inputBox(const std::string& prompt, const std::string& title,
                                       const std::string& defaultAnswer) override;

    // Scripted answers, taken in order; a dialog without a scripted answer fails the test.
    std::deque<std::string> inputAnswers;
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    std::deque<std::optional<FontStyle>> fontAnswers;  // nullopt: cancel

    std::string fileDialogTitle;
    std::vector<InputPrompt> prompts;
    int openShown = 0;
    int openToSaveShown = 0;
    int saveShown = 0;
    int fontShown = 0;

private:
    std::optional<std::string> nextOpenAnswer();
    FontStyle font_;
};

struct ShownMessage {
    std::string text, title;
    std::string detail = {}, list = {};  // beneath the main text; behind the button for details
    bool operator==(const ShownMessage&) const = default;
};

class FakeMessageBox final : public MessageBox {
public:
    using MessageBox::show;
    void show(const MessageText& message, const std::string& title) override {
        shown.push_back({message.text, title, message.detail, message.list});
    }
    // Takes its answer from `answers`; a question without a scripted answer fails the test.
    [[nodiscard]] Answer ask(const std::string& text, const std::string& title,
                             bool withCancel) override;

    std::vector<ShownMessage> shown;
    std::deque<Answer> answers;
    struct Question {
        std::string text, title;
        bool withCancel = false;
    };
    std::vector<Question> asked;
};

// Counts the notices; the test raises the event itself (Harness::deliverNotices).
class FakeNotifier final : public Notifier {
public:
    void notify() override { ++pending; }
    std::atomic<int> pending{0};
};

class FakeBeep final : public Beep {
public:
    void beep() override { ++count; }
    int count = 0;
};

class FakeClipboard final : public Clipboard {
public:
    void readText(const std::function<void(std::u16string_view)>& use) const override {
        use(std::u16string_view(text_.data(), text_.size()));
    }
    void readUtf8(const std::function<void(std::string_view)>& use) const override { use(text()); }
    void writeText(std::size_t maxUnits,
                   const std::function<std::size_t(std::span<char16_t>)>& fill) override;
    void writeAsciiText(std::size_t maxChars,
                        const std::function<std::size_t(std::span<char>)>& fill) override;

    // The text as UTF-8, for tests.
    [[nodiscard]] std::string text() const;
    void setText(const std::string& utf8);

private:
    // From malloc, as the real clipboard's text is: a failed allocation arrives as bad_alloc.
    std::vector<char16_t, BulkAllocator<char16_t>> text_;
};

class FakeHexPane final : public HexPane {
public:
    [[nodiscard]] FakeSurface& surface() override { return surface_; }
    void setShown(bool shown) override { shown_ = shown; }
    [[nodiscard]] bool isShown() const override { return shown_; }

private:
    FakeSurface surface_;
    bool shown_ = false;
};

class FakeInspector final : public Inspector {
public:
    void setShown(bool shown) override { shown_ = shown; }
    [[nodiscard]] bool isShown() const override { return shown_; }
    void setRows(std::span<const InspectorRow> given) override {
        rows.assign(given.begin(), given.end());
        ++updates;
    }
    // The value of the line named `name`; fails the test when there is none.
    [[nodiscard]] std::string value(const std::string& name) const;

    std::vector<InspectorRow> rows;
    int updates = 0;

private:
    bool shown_ = false;
};

class FakePlatform final : public Platform {
public:
    [[nodiscard]] FakeWindow& window() override { return window_; }
    [[nodiscard]] FakeSurface& surface() override { return surface_; }
    [[nodiscard]] FakeSlider& slider() override { return slider_; }
    [[nodiscard]] FakeStatusBar& statusBar() override { return statusBar_; }
    [[nodiscard]] FakeMenus& menus() override { return menus_; }
    [[nodiscard]] FakeTimer& loadTimer() override { return timer_; }
    [[nodiscard]] FakeDialogs& dialogs() override { return dialogs_; }
    [[nodiscard]] FakeMessageBox& messageBox() override { return messageBox_; }
    [[nodiscard]] FakeBeep& beep() override { return beep_; }
    [[nodiscard]] FakeClipboard& clipboard() override { return clipboard_; }
    [[nodiscard]] FakeNotifier& notifier() override { return notifier_; }
    [[nodiscard]] FakeHexPane& hexPane() override { return hexPane_; }
    [[nodiscard]] FakeInspector& inspector() override { return inspector_; }
    void setEventSink(WindowEvents* sink) override { sink_ = sink; }
    [[nodiscard]] WindowEvents* sink() const { return sink_; }

private:
    WindowEvents* sink_ = nullptr;
    FakeWindow window_{sink_};
    FakeSurface surface_;
    FakeSlider slider_{sink_};
    FakeStatusBar statusBar_;
    FakeMenus menus_;
    FakeTimer timer_;
    FakeDialogs dialogs_;
    FakeMessageBox messageBox_;
    FakeBeep beep_;
    FakeClipboard clipboard_;
    FakeNotifier notifier_;
    FakeHexPane hexPane_;
    FakeInspector inspector_;
};

}  // namespace veldran::fake
