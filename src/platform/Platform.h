// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The thin layer under the whole program: one interface per GUI service. The program's logic
// sees only these; qt/ implements them with Qt 6 Widgets, tests/fake/ with a recorder.
//
// Texts are UTF-8 (`std::string`) unless a parameter says otherwise; file names are the bytes
// the operating system uses. Pixel units are those of the window's client area.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Colour.h"

namespace veldran {

// Everything the font dialog shows and the drawing surface draws with.
struct FontStyle {
    std::string family;
    double pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Colour colour = 0xE0E0E0;  // text colour

    bool operator==(const FontStyle&) const = default;
};

// Mouse buttons and modifier bits as the handlers receive them.
inline constexpr int kButtonLeft = 1;
inline constexpr int kButtonRight = 2;
inline constexpr int kButtonMiddle = 4;
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

class MainWindow {
public:
    virtual ~MainWindow() = default;
    virtual void setCaption(const std::string& caption) = 0;
    [[nodiscard]] virtual std::string caption() const = 0;
    // The client area includes the status bar and excludes the menu bar.
    [[nodiscard]] virtual int clientWidth() const = 0;
    [[nodiscard]] virtual int clientHeight() const = 0;
    // Outer width including the frame, kept within what the screen can show (any value is
    // safe). A real change of the client size raises the resize event.
    virtual void setOuterWidthTwips(double twips) = 0;
    [[nodiscard]] virtual bool isMinimized() const = 0;
    [[nodiscard]] virtual bool isMaximized() const = 0;
    // Width in pixels of a text in the window's own font (not the surface's).
    [[nodiscard]] virtual double windowTextWidth(std::u16string_view text) const = 0;
    [[nodiscard]] virtual double twipsPerPixelX() const = 0;
    // Ends the program at once: nothing is asked, nothing is saved.
    virtual void endProgram() = 0;
    // Shows the busy pointer over the window while on; nested uses count. For work that keeps
    // the event loop from running long enough to be felt (a large copy, a save).
    virtual void setBusy(bool busy) = 0;
    // Puts what has changed on screen now, before work that gives the event loop no turn, so
    // that a text such as "Saving File..." is seen while it stands.
    virtual void paintNow() = 0;
    // Tells a screen reader, once, what it would not find by itself: the end of a load or a
    // save, what an edit wrote. Nothing shows on screen.
    virtual void announce(const std::string& message) = 0;
};

// Bytes of copying, converting or scanning from which a command may take a third of a second
// on a slow machine: such work shows the busy pointer.
inline constexpr std::size_t kBusyWorkBytes = std::size_t{64} << 20;

// The busy pointer for as long as the scope lasts, when `on` (work large enough to be felt).
class BusyPointer {
public:
    BusyPointer(MainWindow& window, bool on) : window_(on ? &window : nullptr) {
        if (window_ != nullptr) window_->setBusy(true);
    }
    ~BusyPointer() {
        if (window_ != nullptr) window_->setBusy(false);
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    MainWindow* window_;
};

// A place in the rows printed since the last clear: the row and the index of the character
// within that row's text. A row before the first printed row or after the last stands for the
// start or the end of the whole text.
struct TextPlace {
    int row = 0;
    int index = 0;
    bool operator==(const TextPlace&) const = default;
};

// Where the cursor and the selection stand in the printed rows, for screen readers.
struct TextMarks {
    bool hasCaret = false;
    TextPlace caret;
    bool hasSelection = false;
    TextPlace selectionFirst;  // both ends included
    TextPlace selectionLast;
    // The cursor's address and byte while its row is drawn, for a screen reader to ask at the
    // caret; -1 otherwise.
    std::int64_t caretAddress = -1;
    int caretByte = -1;
    // The right edge of the last whole column. Beyond it a row is drawn on with the next row's
    // first byte, which is that row's to read.
    int columnsRight = std::numeric_limits<int>::max();
    // In the hex pane, whose caret stands on a digit of the cursor's pair: 1 on the low digit,
    // else 0, and the high digit typed there and not yet written (0 to 15), else -1.
    int caretNibble = 0;
    int heldDigit = -1;
    bool operator==(const TextMarks&) const = default;
};

// The drawing surface: an image that survives covering and uncovering, cleared only on request.
class Surface {
public:
    virtual ~Surface() = default;
    virtual void clear() = 0;
    // Draws one line of text whose top edge is at `y`; character i starts at x = xs[i].
    // `xs` holds one entry per UTF-16 unit of `text`. A character takes one cell as wide as
    // textWidth(u" ") rounded, two when CodePage932::isDoubleWidth says so; its ink stays in
    // them and in the line's height, whatever the font's own advances.
    virtual void printRow(int y, std::u16string_view text, std::span<const int> xs) = 0;
    // A line from (x1, y1) towards (x2, y2), and a rectangle outline through both corners.
    virtual void drawLine(int x1, int y1, int x2, int y2, Colour colour) = 0;
    virtual void drawBox(int x1, int y1, int x2, int y2, Colour colour) = 0;
    [[nodiscard]] virtual double textWidth(std::u16string_view text) const = 0;
    [[nodiscard]] virtual double textHeight(std::u16string_view text) const = 0;
    [[nodiscard]] virtual FontStyle font() const = 0;
    virtual void setFont(const FontStyle& font) = 0;
    virtual void setSize(int width, int height) = 0;
    // The left edge within the window's client area; 0 unless a pane lies left of it.
    virtual void setLeft(int x) = 0;
    [[nodiscard]] virtual int width() const = 0;
    [[nodiscard]] virtual int height() const = 0;
    // Ends a redraw: where the cursor and the selection stand in the rows just printed, so that
    // a screen reader can read the grid as text and follow the cursor.
    virtual void setTextMarks(const TextMarks& marks) = 0;
    // While on, every key pressed on the surface reaches the program as a key, Tab included,
    // instead of moving the keyboard focus: keys are being written as bytes. A key's release is
    // then reported only when its press reached the surface while on (also a press that a menu
    // shortcut took): the release of a Return that chose a menu item writes nothing.
    virtual void setTakesEveryKey(bool on) = 0;
};

// The vertical track bar. Its minimum is 0. Setting a value, or a maximum below the value,
// raises the change event before the call returns when the value really changes; values are
// clamped into 0..maximum. Values are rows, 64-bit: a widget whose positions are fewer maps
// them proportionally, while its steps (a key, a wheel notch, a page) move the value by exactly
// their number of rows and its ends stand for the first and the last value.
class Slider {
public:
    virtual ~Slider() = default;
    virtual void setLeft(int x) = 0;
    virtual void setHeight(int height) = 0;
    [[nodiscard]] virtual int width() const = 0;
    virtual void setLargeChange(int step) = 0;
    [[nodiscard]] virtual int largeChange() const = 0;
    virtual void setMax(std::int64_t maximum) = 0;
    [[nodiscard]] virtual std::int64_t max() const = 0;
    virtual void setValue(std::int64_t value) = 0;
    [[nodiscard]] virtual std::int64_t value() const = 0;
};

// The hex pane: the address and the hex pairs of each row, a drawing surface of its own left of
// the grid, shown while the hex view is on. A screen reader reads it as the grid: the rows it
// printed, with the marks that end each redraw.
class HexPane {
public:
    virtual ~HexPane() = default;
    [[nodiscard]] virtual Surface& surface() = 0;
    virtual void setShown(bool shown) = 0;
    [[nodiscard]] virtual bool isShown() const = 0;
};

// One line of the data inspector: what the bytes are read as, and the value.
struct InspectorRow {
    std::string name;
    std::string value;
    bool operator==(const InspectorRow&) const = default;
};

// The data inspector: a panel beside the window's drawing area that the user can close, which
// lists what the bytes at one address read as. Its values can be copied from it.
class Inspector {
public:
    virtual ~Inspector() = default;
    virtual void setShown(bool shown) = 0;
    [[nodiscard]] virtual bool isShown() const = 0;
    virtual void setRows(std::span<const InspectorRow> rows) = 0;
};

// What a status panel shows. The lock, time and date kinds keep their own content current.
enum class PanelKind { Text, CapsLock, NumLock, Insert, ScrollLock, Time, Date, KanaLock };

class StatusBar {
public:
    static constexpr int kPanelCount = 12;  // panels are numbered 1 to 12
    virtual ~StatusBar() = default;
    virtual void setPanelKind(int panel, PanelKind kind) = 0;
    virtual void setPanelText(int panel, const std::string& text) = 0;
    [[nodiscard]] virtual std::string panelText(int panel) const = 0;
    // Width in pixels; panel 1 takes whatever the other visible panels leave (at least 60).
    virtual void setPanelWidth(int panel, int width) = 0;
    [[nodiscard]] virtual int panelWidth(int panel) const = 0;
    virtual void setPanelVisible(int panel, bool visible) = 0;
    [[nodiscard]] virtual bool isPanelVisible(int panel) const = 0;
    // What a screen reader says a panel holds, for a panel whose text does not say it (a bare
    // number); its name stays its text. Nothing shows on screen.
    virtual void setPanelDescription(int panel, const std::string& description) = 0;
    [[nodiscard]] virtual int height() const = 0;
};

enum class MenuId { Main, File, Edit, Find, Option };

struct MenuItemDesign {
    MenuId menu = MenuId::Main;
    int index = 0;
    std::string caption;   // "&" before the access key; "-" makes a separator
    std::string shortcut;  // portable text such as "Ctrl+S" or "F3"; empty for none
    bool enabled = true;
    bool visible = true;
    bool checkable = false;
    // Further shortcuts of the same item, which give way to the grid while keys are written as
    // bytes (Menus::setExtraShortcuts).
    std::vector<std::string> extraShortcuts{};
};

// Menus are arrays of items addressed by menu and index. The items of MenuId::Main are the
// top-level menus, holding File, Edit, Find and Option in that order.
class Menus {
public:
    virtual ~Menus() = default;
    virtual void build(std::span<const MenuItemDesign> items) = 0;
    virtual void setCaption(MenuId menu, int index, const std::string& caption) = 0;
    [[nodiscard]] virtual std::string caption(MenuId menu, int index) const = 0;
    virtual void setChecked(MenuId menu, int index, bool checked) = 0;
    [[nodiscard]] virtual bool isChecked(MenuId menu, int index) const = 0;
    [[nodiscard]] virtual bool isEnabled(MenuId menu, int index) const = 0;
    [[nodiscard]] virtual bool isVisible(MenuId menu, int index) const = 0;
    // Whether pressing and releasing Alt by itself takes the keyboard into the menu bar. Off
    // while keys are written as bytes, so that Alt reaches the grid like any other key; the
    // menus' shortcuts and access keys work either way.
    virtual void setAltNavigation(bool enabled) = 0;
    // Whether the items' extra shortcuts work. Off while keys are written as bytes, so that
    // those keys reach the grid; the items' own shortcuts work either way.
    virtual void setExtraShortcuts(bool enabled) = 0;
};

// The loader's repeating 1 ms timer.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool enabled) = 0;
    [[nodiscard]] virtual bool isEnabled() const = 0;
};

// The common dialog (open, save, font) and the one-line text entry box.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Configuration kept between uses, as a common dialog keeps its properties.
    virtual void setFileDialogTitle(const std::string& title) = 0;
    virtual void setFont(const FontStyle& font) = 0;
    [[nodiscard]] virtual FontStyle font() const = 0;
    // A cancel gives no value (the failure the caller reports or ignores).
    [[nodiscard]] virtual std::optional<std::string> showOpen() = 0;
    // The open dialog as a save without a name shows it: it also takes a name that does not
    // exist yet, and asks before an existing file is chosen.
    [[nodiscard]] virtual std::optional<std::string> showOpenToSave() = 0;
    [[nodiscard]] virtual std::optional<std::string> showSave() = 0;
    // True when the user chose a font; font() then holds the choice.
    [[nodiscard]] virtual bool showFont() = 0;
    // The answer, or an empty text on cancel.
    [[nodiscard]] virtual std::string inputBox(const std::string& prompt, const std::string& title,
                                               const std::string& defaultAnswer) = 0;
};

// What a message box says: its main text and, beneath it, what says more.
struct MessageText {
    std::string text;
    std::string detail;  // why a command failed and on which file; empty for none
    std::string list;    // one entry a line, too many for the box: shown where it scrolls
};

// The button that closed a question's box.
enum class Answer { Yes, No, Cancel };

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // A modal box with an OK button.
    virtual void show(const MessageText& message, const std::string& title) = 0;
    void show(const std::string& text, const std::string& title) {
        show(MessageText{text, {}, {}}, title);
    }
    // A modal question with the buttons Yes and No, and Cancel when `withCancel`. Escape or
    // closing the box answers Cancel, or No where there is no Cancel.
    [[nodiscard]] virtual Answer ask(const std::string& text, const std::string& title,
                                     bool withCancel) = 0;
};

// Raises WindowEvents::noticed on the window's thread, soon after; callable from any thread.
// Calls that come before the event do not raise it again.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify() = 0;
};

class Beep {
public:
    virtual ~Beep() = default;
    virtual void beep() = 0;
};

// Plain text in bulk: a copy or paste may carry hundreds of megabytes, so the text is handed
// over in place rather than copied on the way.
class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Lends the clipboard's text (empty when it holds none) to `use` for the length of the call.
    virtual void readText(const std::function<void(std::u16string_view)>& use) const = 0;
    // The same as UTF-8, without a conversion where the clipboard holds it so.
    virtual void readUtf8(const std::function<void(std::string_view)>& use) const = 0;
    // Puts a text of at most `maxUnits` UTF-16 units on the clipboard: `fill` writes it into
    // the span it is given and returns the number of units written. Throws std::bad_alloc, with
    // the clipboard unchanged, when there is no memory for the text.
    virtual void writeText(std::size_t maxUnits,
                           const std::function<std::size_t(std::span<char16_t>)>& fill) = 0;
    // The same for a text of ASCII characters only, one byte each, which the clipboard keeps
    // as they are: a third of the memory of the same text in UTF-16 units.
    virtual void writeAsciiText(std::size_t maxChars,
                                const std::function<std::size_t(std::span<char>)>& fill) = 0;
};

// The window events, forwarded by the platform to the program.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void resized() = 0;
    virtual void closing() = 0;
    virtual void surfaceMouseMove(int button, int shift, float x, float y) = 0;
    virtual void surfaceMouseDown(int button, int shift, float x, float y) = 0;
    virtual void surfaceDoubleClick() = 0;
    virtual void surfaceKeyDown(int keyCode, int shift) = 0;
    virtual void surfaceKeyUp(int keyCode, int shift) = 0;
    // `files` is empty when the drop carries no list of local files.
    virtual void surfaceDrop(const std::vector<std::string>& files) = 0;
    virtual void sliderScroll() = 0;
    virtual void sliderChange() = 0;
    virtual void sliderKeyUp(int keyCode, int shift) = 0;
    virtual void loadTimerTick() = 0;
    virtual void menuClick(MenuId menu, int index) = 0;
    // Something another thread left for the window's (Notifier).
    virtual void noticed() = 0;
    // The hex pane's own events, in its own pixels; its clicks, double clicks, key releases and
    // drops arrive as the surface's, which mean the same there.
    virtual void hexMouseMove(int button, int shift, float x, float y) = 0;
    virtual void hexKeyDown(int keyCode, int shift) = 0;
    virtual void hexFocusOut() = 0;
    // The user closed the data inspector.
    virtual void inspectorClosed() = 0;
};

class Platform {
public:
    virtual ~Platform() = default;
    [[nodiscard]] virtual MainWindow& window() = 0;
    [[nodiscard]] virtual Surface& surface() = 0;
    [[nodiscard]] virtual Slider& slider() = 0;
    [[nodiscard]] virtual StatusBar& statusBar() = 0;
    [[nodiscard]] virtual Menus& menus() = 0;
    [[nodiscard]] virtual Timer& loadTimer() = 0;
    [[nodiscard]] virtual Dialogs& dialogs() = 0;
    [[nodiscard]] virtual MessageBox& messageBox() = 0;
    [[nodiscard]] virtual Beep& beep() = 0;
    [[nodiscard]] virtual Clipboard& clipboard() = 0;
    [[nodiscard]] virtual Notifier& notifier() = 0;
    [[nodiscard]] virtual HexPane& hexPane() = 0;
    [[nodiscard]] virtual Inspector& inspector() = 0;
    // Where events go; null until the program attaches itself.
    virtual void setEventSink(WindowEvents* sink) = 0;
};

}  // namespace veldran
