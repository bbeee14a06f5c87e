// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>

#include "qt/NextDialog.h"
#include "qt/PlatformFixture.h"

namespace veldran::test {
namespace {

using Kind = Event::Kind;

class Window : public PlatformFixture {
protected:
    MainWindow& window() { return platform->window(); }
    QMainWindow* frame() { return platform->mainWindowWidget(); }

    void buildMenus() {
        std::vector<MenuItemDesign> items(4);
        const char* titles[] = {"ファイル(&F)", "編集(&E)", "検索(&S)", "設定(&O)"};
        for (int i = 0; i < 4; ++i) {
            items[i].index = i;
            items[i].caption = titles[i];
        }
        platform->menus().build(items);
    }
};

TEST_F(Window, ClientAreaHasItsStartingSizeBelowTheMenusIncludingTheStatusBar) {
    buildMenus();
    const double twips = window().twipsPerPixelX();
    EXPECT_DOUBLE_EQ(twips, 1440.0 / frame()->logicalDpiX());
    const int width = static_cast<int>(std::lround(4665 / twips));
    const int height = static_cast<int>(std::lround(3630 / twips));
    EXPECT_EQ(window().clientWidth(), width);
    EXPECT_EQ(window().clientHeight(), height);
    showWindow();
    EXPECT_EQ(window().clientWidth(), width);
    EXPECT_EQ(window().clientHeight(), height);
    EXPECT_EQ(window().clientHeight(),
              frame()->centralWidget()->height() + platform->statusBarWidget()->height());
    EXPECT_GT(platform->menuBarWidget()->height(), 0);
    EXPECT_EQ(frame()->centralWidget()->layout(), nullptr);
    EXPECT_EQ(sink.count(Kind::Resized), 0) << "showing at the same size is no change";
}

TEST_F(Window, OuterWidthResizesBeforeTheCallReturnsAndOnlyOnARealChange) {
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        if (shown) showWindow();
        sink.events.clear();
        const int border = frame()->frameGeometry().width() - frame()->width();
        const int outer = shown ? 500 : 400;
        window().setOuterWidthTwips(outer * window().twipsPerPixelX());
        EXPECT_EQ(sink.count(Kind::Resized), 1);
        EXPECT_EQ(frame()->frameGeometry().width(), outer);
        EXPECT_EQ(window().clientWidth(), outer - border);
        const int height = window().clientHeight();
        window().setOuterWidthTwips(outer * window().twipsPerPixelX());
        EXPECT_EQ(sink.count(Kind::Resized), 1);
        EXPECT_EQ(window().clientHeight(), height);
    }
    // A user's resize comes the same way.
    sink.events.clear();
    frame()->resize(frame()->width(), frame()->height() + 30);
    EXPECT_EQ(sink.count(Kind::Resized), 1);
}

TEST_F(Window, OuterWidthStaysWithinTheScreenWhateverIsAsked) {
    const double twips = window().twipsPerPixelX();
    const double space = window().windowTextWidth(u" ");
    const double slider = platform->slider().width();
    // As the loader asks for a number of bytes per row.
    const auto forCols = [&](double cols) { return ((cols + 2) * space + slider) * twips; };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        if (shown) showWindow();
        const int available = frame()->screen()->availableGeometry().width();
        ASSERT_GT(available, 300);
        window().setOuterWidthTwips(twips);
        const int narrowest = frame()->frameGeometry().width();
        ASSERT_LT(narrowest, 300);
        struct Case {
            const char* name;
            double twips;
            int outer;
        };
        const Case cases[] = {
            {"a normal width", 300 * twips, 300},
            {"the screen's width", available * twips, available},
            {"a row of 100000", forCols(100000), available},
            {"a row of 1000000000, past int", forCols(1000000000), available},
            {"the largest double", std::numeric_limits<double>::max(), available},
            {"infinity", kInf, available},
            {"negative", -500 * twips, narrowest},
            {"the lowest double", std::numeric_limits<double>::lowest(), narrowest},
            {"minus infinity", -kInf, narrowest},
            {"NaN", std::numeric_limits<double>::quiet_NaN(), narrowest},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            window().setOuterWidthTwips(c.twips);
            EXPECT_EQ(frame()->frameGeometry().width(), c.outer);
            EXPECT_LE(window().clientWidth(), available);
        }
    }
}

TEST_F(Window, WindowFontIsTheGridFont) {
    EXPECT_EQ(window().windowTextWidth(u"0123456789"),
              platform->surface().textWidth(u"0123456789"));
    EXPECT_EQ(window().windowTextWidth(u"\u3042"), 2 * window().windowTextWidth(u"A"));
    EXPECT_EQ(platform->statusBarWidget()->font(), frame()->font());
}

TEST_F(Window, CaptionKeepsItsBytesAndShowsThemAsText) {
    const std::string caption = std::string("veldran - a\xFF") + "b.bin";
    window().setCaption(caption);
    EXPECT_EQ(window().caption(), caption);
    EXPECT_EQ(frame()->windowTitle(), QStringLiteral("veldran - a\uFFFDb.bin"));
}

TEST_F(Window, ClosingTheWindowTellsTheProgram) {
    showWindow();
    EXPECT_TRUE(frame()->close());
    EXPECT_EQ(sink.count(Kind::Closing), 1);
}

// What went wrong, as an exit code: 0 when the program ended at once and quietly.
int endProgramOutcome(bool fromRunningLoop) {
    RecordingSink sink;
    QtPlatform platform;
    platform.setEventSink(&sink);
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
    if (fromRunningLoop) {
        platform.show();
        QTimer::singleShot(0, [&] { platform.window().endProgram(); });
    } else {
        platform.window().endProgram();
        platform.show();
    }
    if (QApplication::exec() != 0) return 1;
    if (platform.mainWindowWidget()->isVisible()) return 2;
    if (sink.count(Kind::Closing) != 0) return 3;
    platform.slider().setMax(10);
    platform.slider().setValue(5);
    if (!sink.events.empty()) return 4;  // nothing reaches the program after the end
    platform.setEventSink(nullptr);
    return 0;
}

// In a child process: once QCoreApplication::exit() has run, no event loop of this thread
// can run again, which would break the tests after this one.
TEST(EndProgramDeathTest, EndsAtOnceWithoutTheClosingEvent) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(endProgramOutcome(false)), testing::ExitedWithCode(0), "")
        << "called during start-up, before the event loop runs";
    EXPECT_EXIT(std::_Exit(endProgramOutcome(true)), testing::ExitedWithCode(0), "")
        << "called from a handler";
}

TEST_F(Window, LoadTimerTicksWhileEnabled) {
    Timer& timer = platform->loadTimer();
    EXPECT_FALSE(timer.isEnabled());
    timer.setEnabled(true);
    EXPECT_TRUE(timer.isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return sink.count(Kind::TimerTick) >= 20; }, 2000));
    timer.setEnabled(false);
    EXPECT_FALSE(timer.isEnabled());
    const int ticks = sink.count(Kind::TimerTick);
    QTest::qWait(30);
    EXPECT_EQ(sink.count(Kind::TimerTick), ticks);
}

TEST_F(Window, ClipboardCarriesTextBothWays) {
    const std::u16string text = u"日本語 text";
    platform->clipboard().writeText(20, [&](std::span<char16_t> out) {
        EXPECT_EQ(out.size(), 20u);
        std::copy(text.begin(), text.end(), out.begin());
        return text.size();
    });
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("日本語 text"));
    QGuiApplication::clipboard()->setText(QStringLiteral("\u30FBback"));
    std::u16string read;
    platform->clipboard().readText([&](std::u16string_view t) { read = t; });
    EXPECT_EQ(read, u"\u30FBback");
}

TEST_F(Window, InputBoxGivesTheAnswerOrEmptyOnCancel) {
    showWindow();
    answerNextDialog([](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("移動"));
        EXPECT_EQ(dialog->labelText(), QStringLiteral("アドレス"));
        EXPECT_EQ(dialog->textValue(), QStringLiteral("10"));
        dialog->setTextValue(QStringLiteral("&H20"));
        dialog->accept();
    });
    EXPECT_EQ(platform->dialogs().inputBox("アドレス", "移動", "10"), "&H20");

    answerNextDialog([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_EQ(platform->dialogs().inputBox("アドレス", "移動", "10"), "");
}

TEST_F(Window, MessageBoxShowsTextAndTitleWithAnOkButton) {
    showWindow();
    answerNextDialog([](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("veldran"));
        EXPECT_EQ(box->text(), QStringLiteral("ファイルのセーブ失敗"));
        ASSERT_NE(box->button(QMessageBox::Ok), nullptr);
        box->button(QMessageBox::Ok)->click();
    });
    platform->messageBox().show("ファイルのセーブ失敗", "veldran");
}

// A list of any length goes where it scrolls: the box fits on the screen, its list shown or not.
TEST_F(Window, MessageBoxWithALongListFitsOnTheScreen) {
    showWindow();
    MessageText message{
        "以前のセーブで残った元の内容のコピーが 3000 個あります。", "ほかは一覧に", {}};
    for (int i = 0; i < 3000; ++i)
        message.list += "/tmp/shared/.report.bin.veldran-old-" + std::to_string(100000 + i) + "\n";
    bool checked = false;
    answerNextDialog([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_LE(box->frameGeometry().height(), screen.height());
        EXPECT_LE(box->frameGeometry().width(), screen.width());
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::ActionRole) button->click();
        }
        QCoreApplication::processEvents();
        auto* list = box->findChild<QTextEdit*>();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->isVisible()) << "the list is shown";
        EXPECT_EQ(list->toPlainText().count(u'\n'), 3000);
        EXPECT_LE(box->frameGeometry().height(), screen.height());
        checked = true;
        box->button(QMessageBox::Ok)->click();
    });
    platform->messageBox().show(message, "veldran");
    EXPECT_TRUE(checked);
}

TEST_F(Window, OpenDialogGivesBytesAndReopensInTheLastFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("データ.bin"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    platform->dialogs().setFileDialogTitle("開く");
    showWindow();

    answerNextDialog([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("開く"));
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(platform->dialogs().showOpen(), QFile::encodeName(path).toStdString());

    answerNextDialog([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
        dialog->reject();
    });
    EXPECT_EQ(platform->dialogs().showOpen(), std::nullopt);
}

TEST_F(Window, FontDialogStartsFromTheStoredFontAndKeepsTheColour) {
    FontStyle preset = platform->dialogs().font();
    preset.bold = true;
    preset.underline = true;
    preset.colour = 0x123456;
    platform->dialogs().setFont(preset);
    showWindow();

    answerNextDialog([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        const QFont current = dialog->currentFont();
        EXPECT_EQ(current.family().toStdString(), preset.family);
        EXPECT_TRUE(current.bold());
        EXPECT_TRUE(current.underline());
        QFont picked = current;
        picked.setStyleName(QString());
        picked.setBold(false);
        picked.setPointSize(24);
        dialog->setCurrentFont(picked);
        dialog->accept();
    });
    ASSERT_TRUE(platform->dialogs().showFont());
    const FontStyle chosen = platform->dialogs().font();
    EXPECT_EQ(chosen.family, preset.family);
    EXPECT_FALSE(chosen.bold);
    EXPECT_TRUE(chosen.underline) << "an effect left as it was preset";
    EXPECT_DOUBLE_EQ(chosen.pointSize, 24);
    EXPECT_EQ(chosen.colour, 0x123456u);

    answerNextDialog([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    EXPECT_FALSE(platform->dialogs().showFont());
    EXPECT_EQ(platform->dialogs().font(), chosen);
}

}  // namespace
}  // namespace veldran::test
