// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QWindow>

#include "qt/PlatformFixture.h"
#include "qt/QtMenus.h"

namespace veldran::test {
namespace {

using Kind = Event::Kind;

MenuItemDesign item(MenuId menu, int index, const char* caption, const char* shortcut = "",
                    bool checkable = false) {
    MenuItemDesign design;
    design.menu = menu;
    design.index = index;
    design.caption = caption;
    design.shortcut = shortcut;
    design.checkable = checkable;
    return design;
}

MenuItemDesign redo() {
    MenuItemDesign design = item(MenuId::Edit, 1, "やり直し(&R)", "Ctrl+R");
    design.extraShortcuts = {"Ctrl+Y", "Ctrl+Shift+Z"};
    return design;
}

class QtMenusTree : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // Given out of order, with a gap in Find, as the program's tables may be.
        const std::vector<MenuItemDesign> items = {
            item(MenuId::Main, 1, "編集(&E)"),
            item(MenuId::Main, 0, "ファイル(&F)"),
            item(MenuId::Main, 3, "設定(&O)"),
            item(MenuId::Main, 2, "検索(&S)"),
            item(MenuId::File, 1, "-"),
            item(MenuId::File, 0, "開く(&O)", "Ctrl+O"),
            item(MenuId::File, 2, "終了(&Q)"),
            item(MenuId::Find, 0, "検索(&F)", "Ctrl+F"),
            item(MenuId::Find, 1, "次を検索(&N)", "F3"),
            item(MenuId::Find, 4, "別の方法で検索"),
            item(MenuId::Option, 0, "直接入力可能", "", true),
            redo(),
        };
        platform->menus().build(items);
        sink.events.clear();
    }

    Menus& menus() { return platform->menus(); }
    QAction* action(MenuId menu, int index) { return platform->menuSet().action(menu, index); }
};

TEST_F(QtMenusTree, TopMenusAndItemsFollowTheirIndexOrder) {
    const QList<QAction*> top = platform->menuBarWidget()->actions();
    ASSERT_EQ(top.size(), 4);
    const char* titles[] = {"ファイル(&F)", "編集(&E)", "検索(&S)", "設定(&O)"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(top[i]->text(), QString::fromUtf8(titles[i])) << i;

    const QList<QAction*> file = top[0]->menu()->actions();
    ASSERT_EQ(file.size(), 3);
    EXPECT_EQ(file[0]->text(), QStringLiteral("開く(&O)"));
    EXPECT_TRUE(file[1]->isSeparator());
    EXPECT_EQ(file[2]->text(), QStringLiteral("終了(&Q)"));
    EXPECT_EQ(menus().caption(MenuId::File, 1), "-");

    const QList<QAction*> find = top[2]->menu()->actions();
    ASSERT_EQ(find.size(), 3);
    EXPECT_EQ(find[2], action(MenuId::Find, 4));
    EXPECT_EQ(action(MenuId::Find, 3), nullptr);
    EXPECT_EQ(menus().caption(MenuId::Find, 3), "");
    EXPECT_EQ(menus().caption(MenuId::Main, 2), "検索(&S)");
}

TEST_F(QtMenusTree, CaptionOnASeparatorMakesItAnItemAndBack) {
    menus().setCaption(MenuId::File, 1, "最近のファイル");
    EXPECT_FALSE(action(MenuId::File, 1)->isSeparator());
    EXPECT_EQ(menus().caption(MenuId::File, 1), "最近のファイル");
    EXPECT_EQ(action(MenuId::File, 1)->text(), QStringLiteral("最近のファイル"));
    action(MenuId::File, 1)->trigger();
    ASSERT_EQ(sink.count(Kind::MenuClick), 1);
    EXPECT_EQ(sink.events.back().menu, MenuId::File);
    EXPECT_EQ(sink.events.back().index, 1);

    menus().setCaption(MenuId::File, 1, "-");
    EXPECT_TRUE(action(MenuId::File, 1)->isSeparator());
    menus().setCaption(MenuId::Main, 0, "File");
    EXPECT_EQ(platform->menuBarWidget()->actions()[0]->text(), QStringLiteral("File"));
}

TEST_F(QtMenusTree, ShortcutsReachTheProgramWhereverTheFocusIs) {
    showWindow();
    struct Case {
        QWidget* focus;
        QKeyCombination key;
        MenuId menu;
        int index;
    };
    const Case cases[] = {
        {platform->surfaceWidget(), Qt::ControlModifier | Qt::Key_O, MenuId::File, 0},
        {platform->sliderWidget(), QKeyCombination(Qt::Key_F3), MenuId::Find, 1},
        {platform->mainWindowWidget(), Qt::ControlModifier | Qt::Key_F, MenuId::Find, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        sink.events.clear();
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key.key(), c.key.keyboardModifiers());
        const auto clicks = sink.only(Kind::MenuClick);
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].menu, c.menu);
        EXPECT_EQ(clicks[0].index, c.index);
    }
}

// The extra shortcuts work beside the item's own until they are turned off; their keys then
// reach the grid, while the item's own shortcut still works.
TEST_F(QtMenusTree, ExtraShortcutsComeAndGoBesideTheItemsOwn) {
    showWindow();
    QWidget* surface = platform->surfaceWidget();
    EXPECT_EQ(action(MenuId::Edit, 1)->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_R))
        << "the menu shows the item's own shortcut";
    const QKeyCombination keys[] = {Qt::ControlModifier | Qt::Key_R,
                                    Qt::ControlModifier | Qt::Key_Y,
                                    Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z};
    for (const bool extras : {true, false, true}) {
        SCOPED_TRACE(extras ? "extra shortcuts on" : "extra shortcuts off");
        menus().setExtraShortcuts(extras);
        for (const QKeyCombination key : keys) {
            SCOPED_TRACE(QKeySequence(key).toString().toStdString());
            surface->setFocus();
            sink.events.clear();
            QTest::keyClick(surface, key.key(), key.keyboardModifiers());
            const bool own = key.key() == Qt::Key_R;
            EXPECT_EQ(sink.count(Kind::MenuClick), own || extras ? 1 : 0);
            int pressedOnTheGrid = 0;  // the letter itself, not the modifiers before it
            for (const Event& e : sink.only(Kind::SurfaceKeyDown))
                pressedOnTheGrid += e.button == static_cast<int>(key.key()) ? 1 : 0;
            EXPECT_EQ(pressedOnTheGrid, own || extras ? 0 : 1)
                << "a key no shortcut takes is pressed on the grid";
        }
    }
}

TEST_F(QtMenusTree, CheckMarkChangesOnlyWhenTheProgramSetsIt) {
    QAction* check = action(MenuId::Option, 0);
    ASSERT_TRUE(check->isCheckable());
    check->trigger();
    EXPECT_EQ(sink.count(Kind::MenuClick), 1);
    EXPECT_FALSE(menus().isChecked(MenuId::Option, 0));
    menus().setChecked(MenuId::Option, 0, true);
    EXPECT_TRUE(check->isChecked());
    check->trigger();
    EXPECT_EQ(sink.count(Kind::MenuClick), 2);
    EXPECT_TRUE(menus().isChecked(MenuId::Option, 0));

    // An item built without a mark can still be given one.
    menus().setChecked(MenuId::File, 2, true);
    EXPECT_TRUE(menus().isChecked(MenuId::File, 2));
    action(MenuId::File, 2)->trigger();
    EXPECT_TRUE(menus().isChecked(MenuId::File, 2));
}

std::vector<int> keyCodesReleasedOnTheGrid(const RecordingSink& sink) {
    std::vector<int> codes;
    for (const Event& e : sink.only(Kind::SurfaceKeyUp)) codes.push_back(e.button);
    return codes;
}

TEST_F(QtMenusTree, LoneAltTakesTheKeysIntoTheMenuBarOnlyWhileNavigationIsOn) {
    showWindow();
    QWidget* surface = platform->surfaceWidget();
    QMenuBar* bar = platform->menuBarWidget();
    // Through the window, as the platform delivers them: the bar takes the focus on Alt's
    // release before the window picks the widget that gets the release.
    QWindow* window = platform->mainWindowWidget()->windowHandle();
    // Switched back and forth: the bar must follow each change, not only the first.
    for (const bool navigation : {true, false, true, false}) {
        SCOPED_TRACE(navigation ? "navigation on" : "navigation off");
        menus().setAltNavigation(navigation);
        surface->setFocus();
        sink.events.clear();
        for (const Qt::Key key : {Qt::Key_Alt, Qt::Key_Shift, Qt::Key_K})
            QTest::keyClick(window, key);
        if (navigation) {
            EXPECT_TRUE(bar->hasFocus());
            EXPECT_EQ(keyCodesReleasedOnTheGrid(sink), std::vector<int>{});
            QTest::keyClick(window, Qt::Key_Escape);
            EXPECT_TRUE(surface->hasFocus()) << "Escape gives the keys back to the grid";
        } else {
            EXPECT_TRUE(surface->hasFocus());
            EXPECT_EQ(keyCodesReleasedOnTheGrid(sink), (std::vector<int>{0x12, 0x10, 0x4B}));
        }
    }
}

TEST_F(QtMenusTree, AccessKeysAndShortcutsWorkWithAndWithoutAltNavigation) {
    showWindow();
    QWidget* surface = platform->surfaceWidget();
    QMenu* file = platform->menuBarWidget()->actions()[0]->menu();
    for (const bool navigation : {true, false}) {
        SCOPED_TRACE(navigation ? "navigation on" : "navigation off");
        menus().setAltNavigation(navigation);
        surface->setFocus();
        sink.events.clear();
        QTest::keyClick(surface, Qt::Key_F, Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == file; }));
        file->close();
        ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));
        surface->setFocus();
        QTest::keyClick(surface, Qt::Key_O, Qt::ControlModifier);
        const auto clicks = sink.only(Kind::MenuClick);
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].menu, MenuId::File);
        EXPECT_EQ(clicks[0].index, 0);
    }
}

// The bar's own style only answers the Alt question: it draws as the application's style does.
TEST_F(QtMenusTree, MenuBarLooksAsWithTheApplicationsStyle) {
    showWindow();
    QMenuBar* bar = platform->menuBarWidget();
    const QImage navigating = bar->grab().toImage();
    menus().setAltNavigation(false);
    const QImage typing = bar->grab().toImage();
    bar->setStyle(nullptr);
    const QImage plain = bar->grab().toImage();
    ASSERT_FALSE(plain.isNull());
    EXPECT_TRUE(navigating == plain);
    EXPECT_TRUE(typing == plain);
}

TEST(QtMenusFlags, EnabledAndVisibleAsBuilt) {
    RecordingSink sink;
    QtPlatform platform;
    platform.setEventSink(&sink);
    MenuItemDesign hidden = item(MenuId::Find, 2, "-");
    hidden.visible = false;
    MenuItemDesign disabled = item(MenuId::File, 6, "新規(&N)", "Ctrl+N");
    disabled.enabled = false;
    const std::vector<MenuItemDesign> items = {item(MenuId::Main, 0, "F"),
                                               item(MenuId::Main, 2, "S"), hidden, disabled};
    platform.menus().build(items);
    EXPECT_FALSE(platform.menus().isVisible(MenuId::Find, 2));
    EXPECT_TRUE(platform.menus().isEnabled(MenuId::Find, 2));
    EXPECT_FALSE(platform.menus().isEnabled(MenuId::File, 6));
    EXPECT_TRUE(platform.menus().isVisible(MenuId::File, 6));

    platform.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(platform.mainWindowWidget()));
    QTest::keyClick(platform.mainWindowWidget(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(sink.count(Event::Kind::MenuClick), 0) << "a disabled item's shortcut does nothing";
    platform.setEventSink(nullptr);
}

}  // namespace
}  // namespace veldran::test
