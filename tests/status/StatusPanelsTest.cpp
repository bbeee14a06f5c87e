#include "status/StatusPanels.h"

#include <gtest/gtest.h>

#include "fake/Harness.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

TEST(StatusPanelsTest, StartUpGivesTwelvePanelsAsDesigned) {
    fake::Harness h;
    h.form.Form_Load();
    auto& bar = h.platform.statusBar();
    struct Expected {
        PanelKind kind;
        const char* text;
        int width;
        bool visible;
    };
    const Expected expected[] = {
        {PanelKind::Text, nullptr, 135, true},  // its text is the value total by now
        {PanelKind::CapsLock, "CAPS", 33, false}, {PanelKind::NumLock, "NUM", 33, false},
        {PanelKind::Insert, "INS", 33, false},    {PanelKind::ScrollLock, "SCRL", 33, false},
        {PanelKind::Time, "", 80, false},         {PanelKind::Date, "", 53, false},
        {PanelKind::KanaLock, "KANA", 33, false}, {PanelKind::Text, "cValue", 40, true},
        {PanelKind::Text, nullptr, 40, true},     {PanelKind::Text, "&HFF", 40, true},
        {PanelKind::Text, "255", 33, true},
    };
    for (int panel = 1; panel <= 12; ++panel) {
        const Expected& e = expected[panel - 1];
        SCOPED_TRACE("panel " + std::to_string(panel));
        EXPECT_EQ(bar.kind(panel), e.kind);
        if (e.text != nullptr) {
            EXPECT_EQ(bar.panelText(panel), e.text);
        }
        EXPECT_EQ(bar.panelWidth(panel), e.width);
        EXPECT_EQ(bar.isPanelVisible(panel), e.visible);
    }
    EXPECT_EQ(bar.at(1).history.front(), "For Information");
    EXPECT_EQ(bar.panelText(1), "Value:unchanged");
    EXPECT_EQ(bar.panelText(10), "0/" + std::to_string(h.state().Cols));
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
    // Keys written as bytes: Alt and Tab are keys then, not ways into the menus or the slider.
    EXPECT_FALSE(menus.altNavigation);
    EXPECT_TRUE(h.platform.surface().takesEveryKey);
    h.form.menuClick(MenuId::Option, option_item::kDirectInput);
    EXPECT_TRUE(menus.altNavigation);
    EXPECT_FALSE(h.platform.surface().takesEveryKey);
}

}  // namespace
}  // namespace veldran
