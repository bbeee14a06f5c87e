// SPDX-License-Identifier: GPL-3.0-or-later

// The fake platform the program's tests run on claims to behave as the Qt one does where the
// program relies on it. The same cases run against both.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QTimer>
#include <functional>
#include <memory>

#include "fake/FakePlatform.h"
#include "platform/qt/QtPlatform.h"
#include "qt/RecordingSink.h"

namespace veldran {
namespace {

using test::Event;
using test::RecordingSink;
using Kind = Event::Kind;

// What a case needs of a platform beyond its interfaces: a way to answer or cancel the next
// dialog as a user would.
class FakeUnderTest {
public:
    Platform& platform() { return platform_; }
    void answerNextInput(const std::string& answer) {
        platform_.dialogs().inputAnswers.push_back(answer);
    }
    void cancelNextInput() { platform_.dialogs().inputAnswers.push_back(""); }
    void cancelNextOpen() { platform_.dialogs().openAnswers.push_back(std::nullopt); }

private:
    fake::FakePlatform platform_;
};

class QtUnderTest {
public:
    QtUnderTest() { platform_.show(); }
    Platform& platform() { return platform_; }
    void answerNextInput(const std::string& answer) {
        onNextDialog([answer](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            ASSERT_NE(input, nullptr);
            input->setTextValue(QString::fromUtf8(answer));
            input->accept();
        });
    }
    void cancelNextInput() {
        onNextDialog([](QDialog* d) { d->reject(); });
    }
    void cancelNextOpen() { cancelNextInput(); }

private:
    static void onNextDialog(std::function<void(QDialog*)> act) {
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                act(dialog);
            }
        });
        poll->start(10);
    }
    QtPlatform platform_;
};

template <class UnderTest>
class PlatformContract : public ::testing::Test {
protected:
    PlatformContract() { p().setEventSink(&sink); }
    ~PlatformContract() override { p().setEventSink(nullptr); }
    Platform& p() { return under.platform(); }
    int changes() { return sink.count(Kind::SliderChange); }

    UnderTest under;
    RecordingSink sink;
};

using Platforms = ::testing::Types<FakeUnderTest, QtUnderTest>;
class PlatformNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, FakeUnderTest> ? "Fake" : "Qt";
    }
};
TYPED_TEST_SUITE(PlatformContract, Platforms, PlatformNames);

TYPED_TEST(PlatformContract, SliderClampsAndRaisesOneChangePerRealChange) {
    Slider& slider = this->p().slider();
    slider.setMax(10);
    slider.setValue(0);
    const int before = this->changes();
    slider.setValue(5);
    EXPECT_EQ(slider.value(), 5);
    EXPECT_EQ(this->changes(), before + 1) << "the change comes before setValue returns";
    slider.setValue(5);
    EXPECT_EQ(this->changes(), before + 1) << "no change, no event";
    slider.setValue(20);
    EXPECT_EQ(slider.value(), 10);
    EXPECT_EQ(this->changes(), before + 2);
    slider.setMax(3);  // below the value: the value follows, with its event
    EXPECT_EQ(slider.value(), 3);
    EXPECT_EQ(this->changes(), before + 3);
    slider.setValue(-4);
    EXPECT_EQ(slider.value(), 0);
    EXPECT_EQ(this->sink.count(Kind::SliderScroll), 0) << "scroll events are the user's only";
    slider.setLargeChange(7);
    EXPECT_EQ(slider.largeChange(), 7);
}

TYPED_TEST(PlatformContract, ARealChangeOfTheClientSizeIsOneResizeEvent) {
    MainWindow& window = this->p().window();
    const double twips = window.twipsPerPixelX();
    window.setOuterWidthTwips(420 * twips);
    const int width = window.clientWidth();
    const int before = this->sink.count(Kind::Resized);
    window.setOuterWidthTwips(520 * twips);
    EXPECT_EQ(window.clientWidth(), width + 100);
    EXPECT_EQ(this->sink.count(Kind::Resized), before + 1);
    window.setOuterWidthTwips(520 * twips);
    EXPECT_EQ(this->sink.count(Kind::Resized), before + 1) << "the same size again";
}

TYPED_TEST(PlatformContract, MenusKeepTheirMarksCaptionsAndSeparators) {
    Menus& menus = this->p().menus();
    const auto item = [](MenuId menu, int index, const char* caption, const char* shortcut = "",
                         bool enabled = true, bool visible = true, bool checkable = false) {
        return MenuItemDesign{menu, index, caption, shortcut, enabled, visible, checkable};
    };
    const MenuItemDesign items[] = {
        item(MenuId::Main, 0, "ファイル(&F)"),
        item(MenuId::Main, 1, "編集(&E)"),
        item(MenuId::Main, 2, "検索(&S)"),
        item(MenuId::Main, 3, "設定(&O)"),
        item(MenuId::File, 0, "開く(&O)", "Ctrl+O"),
        item(MenuId::File, 1, "-"),
        item(MenuId::File, 2, "新規(&N)", "", /*enabled=*/false),
        item(MenuId::Option, 1, "直接入力可能", "", true, true, /*checkable=*/true),
        item(MenuId::Find, 2, "-", "", true, /*visible=*/false),
    };
    menus.build(items);
    EXPECT_EQ(menus.caption(MenuId::File, 0), "開く(&O)");
    EXPECT_EQ(menus.caption(MenuId::File, 1), "-");
    EXPECT_FALSE(menus.isEnabled(MenuId::File, 2));
    EXPECT_FALSE(menus.isVisible(MenuId::Find, 2));
    EXPECT_TRUE(menus.isVisible(MenuId::File, 0));
    EXPECT_FALSE(menus.isChecked(MenuId::Option, 1));
    menus.setChecked(MenuId::Option, 1, true);
    EXPECT_TRUE(menus.isChecked(MenuId::Option, 1));
    menus.setChecked(MenuId::Option, 1, false);
    EXPECT_FALSE(menus.isChecked(MenuId::Option, 1));
    menus.setCaption(MenuId::File, 1, "名前");  // a separator given a caption is an item
    EXPECT_EQ(menus.caption(MenuId::File, 1), "名前");
    EXPECT_EQ(menus.caption(MenuId::Edit, 5), "") << "an item that is not there";
}

TYPED_TEST(PlatformContract, PanelsKeepTheirTextsAndPanelOneNeverNarrowsBelowSixty) {
    StatusBar& bar = this->p().statusBar();
    bar.setPanelText(9, "7FFFFFFE");
    EXPECT_EQ(bar.panelText(9), "7FFFFFFE");
    bar.setPanelVisible(2, true);
    EXPECT_TRUE(bar.isPanelVisible(2));
    bar.setPanelVisible(2, false);
    EXPECT_FALSE(bar.isPanelVisible(2));
    bar.setPanelWidth(11, 66);
    EXPECT_EQ(bar.panelWidth(11), 66);
    for (int panel = 2; panel <= 12; ++panel) bar.setPanelWidth(panel, 400);
    bar.setPanelWidth(1, 135);
    QCoreApplication::processEvents();
    EXPECT_GE(bar.panelWidth(1), 60);
}

TYPED_TEST(PlatformContract, DialogsGiveTheAnswersAsTheProgramExpects) {
    Dialogs& dialogs = this->p().dialogs();
    this->under.answerNextInput("&H20");
    EXPECT_EQ(dialogs.inputBox("アドレス", "移動", "10"), "&H20");
    this->under.cancelNextInput();
    EXPECT_EQ(dialogs.inputBox("アドレス", "移動", "10"), "") << "a cancel is an empty answer";
    this->under.cancelNextOpen();
    EXPECT_EQ(dialogs.showOpen(), std::nullopt) << "a cancel is no name";
}

}  // namespace
}  // namespace veldran
