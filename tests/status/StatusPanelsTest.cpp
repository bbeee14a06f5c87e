// SPDX-License-Identifier: GPL-3.0-or-later

#include "status/StatusPanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "fake/Harness.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

// At start-up the user sees the value total, the address and value panels and the position;
// every other panel waits for its Settings item, which shows the state its caption names.
TEST(StatusPanelsTest, StartUpShowsTheReadoutAndEachItemShowsThePanelItNames) {
    fake::Harness h;
    h.form.Form_Load();
    auto& bar = h.platform.statusBar();
    for (int panel = 1; panel <= 12; ++panel) {
        const bool shown = panel == 1 || panel >= 9;
        EXPECT_EQ(bar.isPanelVisible(panel), shown) << "panel " << panel;
    }
    EXPECT_EQ(bar.at(1).history.front(), "For Information");
    EXPECT_EQ(bar.panelText(1), "Value:unchanged");
    EXPECT_EQ(bar.panelText(9), "cValue");
    EXPECT_EQ(bar.panelText(10), "0/" + std::to_string(h.state().Cols));
    EXPECT_EQ(bar.panelText(11), "&HFF");
    EXPECT_EQ(bar.panelText(12), "255");
    const std::pair<const char*, PanelKind> named[] = {
        {"&CapsLock", PanelKind::CapsLock}, {"&NumLock", PanelKind::NumLock},
        {"&Insert", PanelKind::Insert},     {"&ScrollLock", PanelKind::ScrollLock},
        {"&Time", PanelKind::Time},         {"&Date", PanelKind::Date},
        {"&Kana", PanelKind::KanaLock},
    };
    for (int item = option_item::kFirstPanelItem; item <= option_item::kLastPanelItem; ++item) {
        const std::string caption = h.platform.menus().caption(MenuId::Option, item);
        SCOPED_TRACE(caption);
        h.form.menuClick(MenuId::Option, item);
        int shown = 0;
        for (int panel = 2; panel <= 8; ++panel) {
            if (!bar.isPanelVisible(panel)) continue;
            ++shown;
            const auto it = std::find_if(std::begin(named), std::end(named),
                                         [&](const auto& n) { return caption == n.first; });
            ASSERT_NE(it, std::end(named));
            EXPECT_EQ(bar.kind(panel), it->second);
        }
        EXPECT_EQ(shown, 1);
        h.form.menuClick(MenuId::Option, item);
    }
}

TEST(StatusPanelsTest, WidthsFollowTheScreensTwips) {
    fake::Harness h({}, {},
                    [](fake::FakePlatform& p) { p.window().twipsPerPixel = 7.5; });  // 192 DPI
    h.form.Form_Load();
    EXPECT_EQ(h.platform.statusBar().panelWidth(1), 270);
    EXPECT_EQ(h.platform.statusBar().panelWidth(12), 67);  // 66.67 rounds up
}

TEST(DisplaySettingsTest, DigitsCycleAndSetTheValuePanelsWidths) {
    fake::Harness h;
    h.form.Form_Load();
    const std::pair<int, int> expected[] = {{2, 44}, {3, 55}, {4, 66}, {1, 33}, {2, 44}};
    for (auto [digits, width] : expected) {
        h.form.menuClick(MenuId::Option, option_item::kDigits);
        EXPECT_EQ(h.state().DisplayDigits, digits);
        EXPECT_EQ(h.platform.menus().caption(MenuId::Option, 0),
                  "表示桁数(&F)：" + std::to_string(digits));
        EXPECT_EQ(h.platform.statusBar().panelWidth(11), width);
        EXPECT_EQ(h.platform.statusBar().panelWidth(12), width);
    }
}

TEST(DisplaySettingsTest, CheckItemsShowAndHideTheirPanels) {
    fake::Harness h;
    h.form.Form_Load();
    auto& menus = h.platform.menus();
    auto& bar = h.platform.statusBar();
    for (int item = 3; item <= 9; ++item) {
        SCOPED_TRACE("item " + std::to_string(item));
        ASSERT_FALSE(menus.isChecked(MenuId::Option, item));
        h.form.menuClick(MenuId::Option, item);
        EXPECT_TRUE(menus.isChecked(MenuId::Option, item));
        EXPECT_TRUE(bar.isPanelVisible(item - 1));
        h.form.menuClick(MenuId::Option, item);
        EXPECT_FALSE(menus.isChecked(MenuId::Option, item));
        EXPECT_FALSE(bar.isPanelVisible(item - 1));
    }
    h.form.menuClick(MenuId::Option, option_item::kDirectInput);
    EXPECT_TRUE(menus.isChecked(MenuId::Option, option_item::kDirectInput));
    for (int panel = 2; panel <= 8; ++panel) EXPECT_FALSE(bar.isPanelVisible(panel));
    // Keys written as bytes: Alt, Tab and the keys of the extra shortcuts are keys then, not
    // ways into the menus or the slider.
    EXPECT_FALSE(menus.altNavigation);
    EXPECT_FALSE(menus.extraShortcuts);
    EXPECT_TRUE(h.platform.surface().takesEveryKey);
    h.form.menuClick(MenuId::Option, option_item::kDirectInput);
    EXPECT_TRUE(menus.altNavigation);
    EXPECT_TRUE(menus.extraShortcuts);
    EXPECT_FALSE(h.platform.surface().takesEveryKey);
}

}  // namespace
}  // namespace veldran
