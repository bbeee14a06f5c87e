// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The contract the fake platform shares with the Qt one: the same cases run against both. Each
// platform comes with what a case needs beyond the interfaces: a user's acts (answering a dialog,
// pressing a key, letting time pass) and what the user sees. The fake has no screen, keyboard or
// clock: there, what the user would see or get follows from what the program gave it, and time
// passes as ticks raised by hand, as the program's own tests raise them.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QImage>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "fake/FakePlatform.h"
#include "qt/NextDialog.h"
#include "qt/QtMenus.h"
#include "qt/QtPlatform.h"
#include "qt/RecordingSink.h"

namespace veldran {

inline void PrintTo(const FontStyle& font, std::ostream* out) {
    *out << "{" << font.family << ", " << font.pointSize << " pt" << (font.bold ? ", bold" : "")
         << (font.italic ? ", italic" : "") << (font.underline ? ", underlined" : "")
         << (font.strikeOut ? ", struck out" : "") << ", colour " << std::hex << font.colour
         << std::dec << "}";
}

}  // namespace veldran

namespace veldran::test {

// A user's answer to a file dialog: a name, or a cancel.
using FileAnswer = std::optional<std::string>;

// What the one-line entry box showed.
struct InputSeen {
    std::string title, prompt, defaultAnswer;
    bool operator==(const InputSeen&) const = default;
};

// The cursor and the selection as a screen reader finds them in the printed rows.
struct MarksRead {
    std::optional<TextPlace> caret;
    std::optional<TextPlace> first, last;  // the selection, both ends included
    bool operator==(const MarksRead&) const = default;
};

enum class TabOnTheGrid { IsAKey, MovesTheFocus };

class FakeUnderTest {
public:
    explicit FakeUnderTest(RecordingSink&) {}
    Platform& platform() { return p_; }

    [[nodiscard]] int outerWidth() { return p_.window().clientWidth() + 2 * frame(); }
    [[nodiscard]] int screenWidth() { return p_.window().screenWidth; }
    [[nodiscard]] bool busyShows() { return p_.window().busyDepth > 0; }
    // The fake shows a text as soon as it is written.
    [[nodiscard]] std::string panelOnScreen(int panel) { return p_.statusBar().panelText(panel); }

    // A font the surface measures otherwise than the one it has.
    FontStyle otherFont() {
        FontStyle font = p_.surface().font();
        font.family = "Fake Wide";
        p_.surface().metricsByFamily[font.family] = {12, 24};
        return font;
    }
    [[nodiscard]] MarksRead marksRead() {
        const TextMarks& m = p_.surface().marks;
        MarksRead read;
        if (m.hasCaret) read.caret = m.caret;
        if (m.hasSelection) read.first = m.selectionFirst, read.last = m.selectionLast;
        return read;
    }

    TabOnTheGrid pressTab() {
        if (!p_.surface().takesEveryKey) return TabOnTheGrid::MovesTheFocus;
        sink().surfaceKeyDown(0x09, 0);
        sink().surfaceKeyUp(0x09, 0);
        return TabOnTheGrid::IsAKey;
    }
    [[nodiscard]] bool loneAltEntersTheMenuBar() { return p_.menus().altNavigation; }
    // A shortcut pressed on the grid, as a portable text ("Ctrl+Y").
    void pressShortcut(const std::string& keys) {
        for (const fake::FakeMenus::Item& item : p_.menus().items) {
            const MenuItemDesign& d = item.design;
            const bool own = d.shortcut == keys;
            const bool extra = p_.menus().extraShortcuts &&
                               std::count(d.extraShortcuts.begin(), d.extraShortcuts.end(), keys);
            if (d.enabled && (own || extra)) sink().menuClick(d.menu, d.index);
        }
    }
    void clickItem(MenuId menu, int index) { sink().menuClick(menu, index); }

    void letTicksArrive(int ticks) {
        for (int i = 0; i < ticks && p_.loadTimer().isEnabled(); ++i) sink().loadTimerTick();
    }
    void letTimePass() { letTicksArrive(30); }

    void answerNextInput(const std::string& answer) { p_.dialogs().inputAnswers.push_back(answer); }
    void cancelNextInput() { p_.dialogs().inputAnswers.push_back(""); }
    [[nodiscard]] InputSeen lastInput() {
        const fake::InputPrompt& shown = p_.dialogs().prompts.back();
        return {shown.title, shown.prompt, shown.defaultAnswer};
    }
    void answerNextOpen(const FileAnswer& answer) { p_.dialogs().openAnswers.push_back(answer); }
    void answerNextSave(const FileAnswer& answer) { p_.dialogs().saveAnswers.push_back(answer); }
    [[nodiscard]] std::string lastFileDialogTitle() { return p_.dialogs().fileDialogTitle; }
    // A family and a size picked in a dialog that offers no effects and no colour.
    void answerNextFont(const std::string& family, int points) {
        FontStyle picked = p_.dialogs().font();
        picked.family = family;
        picked.pointSize = points;
        picked.bold = picked.italic = false;
        p_.dialogs().fontAnswers.push_back(picked);
    }
    // OK on the dialog as it opens: the font it was given.
    void acceptNextFont() { p_.dialogs().fontAnswers.push_back(p_.dialogs().font()); }
    void cancelNextFont() { p_.dialogs().fontAnswers.push_back(std::nullopt); }
    void answerNextMessage() {}
    [[nodiscard]] fake::ShownMessage lastMessage() { return p_.messageBox().shown.back(); }

    void clipboardHoldsNoText() { p_.clipboard().setText(""); }

private:
    [[nodiscard]] int frame() { return p_.window().frameWidth; }
    WindowEvents& sink() { return *p_.sink(); }

    fake::FakePlatform p_;
};

class QtUnderTest {
public:
    explicit QtUnderTest(RecordingSink& sink) : sink_(sink) {
        p_.show();
        QMainWindow* window = p_.mainWindowWidget();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    }
    ~QtUnderTest() { QGuiApplication::clipboard()->clear(); }
    QtUnderTest(const QtUnderTest&) = delete;
    QtUnderTest& operator=(const QtUnderTest&) = delete;
    Platform& platform() { return p_; }

    [[nodiscard]] int outerWidth() const { return p_.mainWindowWidget()->frameGeometry().width(); }
    [[nodiscard]] int screenWidth() const {
        return p_.mainWindowWidget()->screen()->availableGeometry().width();
    }
    [[nodiscard]] bool busyShows() const {
        const QCursor* cursor = QApplication::overrideCursor();
        return cursor != nullptr && cursor->shape() == Qt::WaitCursor;
    }
    // What the panel's label holds, without a turn of the event loop.
    [[nodiscard]] std::string panelOnScreen(int panel) const {
        const auto labels = p_.statusBarWidget()->findChildren<QLabel*>();
        return labels.at(panel - 1)->text().toStdString();
    }

    FontStyle otherFont() {
        FontStyle font = p_.surface().font();
        font.pointSize *= 2;
        return font;
    }
    [[nodiscard]] MarksRead marksRead() const {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(p_.surfaceWidget());
        QAccessibleTextInterface* text = node != nullptr ? node->textInterface() : nullptr;
        if (text == nullptr) {
            ADD_FAILURE() << "the grid has no text for a screen reader";
            return {};
        }
        const QString all = text->text(0, -1);
        const auto placeOf = [&](int offset) {
            const QString before = all.left(offset);
            return TextPlace{static_cast<int>(before.count(u'\n')),
                             static_cast<int>(offset - (before.lastIndexOf(u'\n') + 1))};
        };
        MarksRead read;
        if (text->cursorPosition() >= 0) read.caret = placeOf(text->cursorPosition());
        if (text->selectionCount() > 0) {
            int start = 0;
            int end = 0;
            text->selection(0, &start, &end);
            read.first = placeOf(start);
            read.last = placeOf(end - 1);
        }
        return read;
    }

    TabOnTheGrid pressTab() {
        QWidget* grid = p_.surfaceWidget();
        grid->setFocus();
        const int keys = sink_.count(Event::Kind::SurfaceKeyDown);
        // Through the window, which gives the release to whoever has the focus by then.
        QTest::keyClick(p_.mainWindowWidget()->windowHandle(), Qt::Key_Tab);
        if (grid->hasFocus() && sink_.count(Event::Kind::SurfaceKeyDown) == keys + 1)
            return TabOnTheGrid::IsAKey;
        EXPECT_TRUE(p_.sliderWidget()->hasFocus()) << "Tab is neither a key nor a focus move";
        grid->setFocus();
        return TabOnTheGrid::MovesTheFocus;
    }
    bool loneAltEntersTheMenuBar() {
        // Through the window, as the platform delivers them: the bar takes the focus on Alt's
        // release.
        p_.surfaceWidget()->setFocus();
        QTest::keyClick(p_.mainWindowWidget()->windowHandle(), Qt::Key_Alt);
        const bool entered = p_.menuBarWidget()->hasFocus();
        if (entered) QTest::keyClick(p_.mainWindowWidget()->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(p_.surfaceWidget()->hasFocus());
        return entered;
    }
    void pressShortcut(const std::string& keys) {
        const QKeyCombination key =
            QKeySequence::fromString(QString::fromStdString(keys), QKeySequence::PortableText)[0];
        p_.surfaceWidget()->setFocus();
        QTest::keyClick(p_.mainWindowWidget()->windowHandle(), key.key(), key.keyboardModifiers());
    }
    void clickItem(MenuId menu, int index) { p_.menuSet().action(menu, index)->trigger(); }

    void letTicksArrive(int ticks) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return sink_.count(Event::Kind::TimerTick) >= ticks || !p_.loadTimer().isEnabled();
            },
            2000));
    }
    void letTimePass() { QTest::qWait(30); }

    void answerNextInput(const std::string& answer) {
        onNextDialog([this, answer](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            ASSERT_NE(input, nullptr);
            input_ = {input->windowTitle().toStdString(), input->labelText().toStdString(),
                      input->textValue().toStdString()};
            input->setTextValue(QString::fromStdString(answer));
            input->accept();
        });
    }
    void cancelNextInput() {
        onNextDialog([](QDialog* d) { d->reject(); });
    }
    [[nodiscard]] InputSeen lastInput() const { return input_; }
    void answerNextOpen(const FileAnswer& answer) {
        onNextDialog([this, answer](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            fileTitle_ = dialog->windowTitle().toStdString();
            if (!answer) return dialog->reject();
            dialog->selectFile(QFile::decodeName(answer->c_str()));
            d->accept();
        });
    }
    void answerNextSave(const FileAnswer& answer) { answerNextOpen(answer); }
    [[nodiscard]] std::string lastFileDialogTitle() const { return fileTitle_; }
    // As a user picks them in the dialog's lists: the family, its upright regular style, the size.
    void answerNextFont(const std::string& family, int points) {
        onNextDialog([family, points](QDialog* d) {
            auto* dialog = qobject_cast<QFontDialog*>(d);
            ASSERT_NE(dialog, nullptr);
            const QString name = QString::fromStdString(family);
            QString regular;
            for (const QString& style : QFontDatabase::styles(name)) {
                if (!QFontDatabase::italic(name, style) &&
                    QFontDatabase::weight(name, style) == QFont::Normal)
                    regular = style;
            }
            ASSERT_FALSE(regular.isEmpty()) << family;
            dialog->setCurrentFont(QFontDatabase::font(name, regular, points));
            dialog->accept();
        });
    }
    void acceptNextFont() {
        onNextDialog([](QDialog* d) { d->accept(); });
    }
    void cancelNextFont() { cancelNextInput(); }
    void answerNextMessage() {
        onNextDialog([this](QDialog* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            message_ = {box->text().toStdString(), box->windowTitle().toStdString(),
                        box->informativeText().toStdString(), box->detailedText().toStdString()};
            // Every text shows as it is written, markup and all.
            for (const QLabel* label : box->findChildren<QLabel*>())
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
            ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
            box->button(QMessageBox::Ok)->click();
        });
    }
    [[nodiscard]] fake::ShownMessage lastMessage() const { return message_; }

    void clipboardHoldsNoText() {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
    }

private:
    static void onNextDialog(std::function<void(QDialog*)> act) {
        answerNextDialog([act = std::move(act)](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            act(dialog);
        });
    }

    RecordingSink& sink_;
    QtPlatform p_;
    InputSeen input_;
    std::string fileTitle_;
    fake::ShownMessage message_;
};

template <class UnderTest>
class PlatformContract : public ::testing::Test {
protected:
    PlatformContract() { p().setEventSink(&sink); }
    ~PlatformContract() override { p().setEventSink(nullptr); }
    Platform& p() { return under.platform(); }
    int changes() { return sink.count(Event::Kind::SliderChange); }

    RecordingSink sink;
    UnderTest under{sink};
};

using Platforms = ::testing::Types<FakeUnderTest, QtUnderTest>;
class PlatformNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, FakeUnderTest> ? "Fake" : "Qt";
    }
};

}  // namespace veldran::test
