// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/MenuTree.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "fake/Harness.h"

namespace veldran {
namespace {

// What the menu tree must hold for the program to work: checked through the items the handlers
// dispatch on, what the settings file may rename and what the keyboard reaches.
struct MenuTreeTest : ::testing::Test {
    MenuTreeTest() { h.form.Form_Load(); }
    [[nodiscard]] const fake::FakeMenus::Item* item(MenuId menu, int index) {
        return h.platform.menus().find(menu, index);
    }
    fake::Harness h;
};

TEST_F(MenuTreeTest, EveryItemAHandlerDispatchesOnIsThereToClick) {
    using M = MenuId;
    const std::pair<MenuId, int> dispatched[] = {
        {M::File, file_item::kOpen},
        {M::File, file_item::kRevert},
        {M::File, file_item::kSave},
        {M::File, file_item::kSaveAs},
        {M::File, file_item::kQuit},
        {M::File, file_item::kAddCapacity},
        {M::Edit, edit_item::kUndo},
        {M::Edit, edit_item::kRedo},
        {M::Edit, edit_item::kPasteStock},
        {M::Edit, edit_item::kCopyStock},
        {M::Edit, edit_item::kPasteClipboard},
        {M::Edit, edit_item::kCopyClipboard},
        {M::Edit, edit_item::kFont},
        {M::Edit, edit_item::kClearMarkers},
        {M::Edit, edit_item::kCopyClipboardHex},
        {M::Edit, edit_item::kPasteClipboardHex},
        {M::Find, find_item::kFind},
        {M::Find, find_item::kFindNext},
        {M::Find, find_item::kGoToAddress},
        {M::Find, find_item::kFindBytes},
        {M::Find, find_item::kFindPrevious},
        {M::Option, option_item::kDigits},
        {M::Option, option_item::kDirectInput},
    };
    for (const auto& [menu, index] : dispatched) {
        SCOPED_TRACE(std::to_string(static_cast<int>(menu)) + "/" + std::to_string(index));
        const auto* i = item(menu, index);
        ASSERT_NE(i, nullptr);
        EXPECT_TRUE(i->design.enabled && i->design.visible);
        EXPECT_NE(i->design.caption, "-");
        EXPECT_FALSE(i->design.caption.empty());
    }
    // New is there and never enabled; Search's item 3 does not exist.
    ASSERT_NE(item(M::File, file_item::kNew), nullptr);
    EXPECT_FALSE(item(M::File, file_item::kNew)->design.enabled);
    EXPECT_EQ(item(M::Find, 3), nullptr);
}

TEST_F(MenuTreeTest, TheCheckItemsAreTheSettingsTogglesAndStartUnchecked) {
    for (const auto& i : h.platform.menus().items) {
        const int index = i.design.index;
        const bool toggle =
            i.design.menu == MenuId::Option &&
            (index == option_item::kDirectInput || index == option_item::kHexView ||
             index == option_item::kInspector ||
             (index >= option_item::kFirstPanelItem && index <= option_item::kLastPanelItem));
        EXPECT_EQ(i.design.checkable, toggle) << i.design.caption;
        EXPECT_FALSE(i.checked) << i.design.caption;
    }
}

TEST_F(MenuTreeTest, EveryCaptionTheSettingsFileMayReplaceIsThere) {
    const std::pair<MenuId, int> sections[] = {
        {MenuId::Main, 3}, {MenuId::File, 7}, {MenuId::Edit, 9}};
    for (const auto& [menu, last] : sections) {
        for (int index = 0; index <= last; ++index) EXPECT_NE(item(menu, index), nullptr) << index;
    }
}

TEST_F(MenuTreeTest, ShortcutsAreDistinct) {
    std::set<std::string> seen;
    for (const auto& i : h.platform.menus().items) {
        std::vector<std::string> keys = i.design.extraShortcuts;
        if (!i.design.shortcut.empty()) keys.push_back(i.design.shortcut);
        for (const std::string& key : keys) EXPECT_TRUE(seen.insert(key).second) << key << " twice";
    }
    EXPECT_GE(seen.size(), 10u);
}

TEST(MenuEditTest, EveryItemRedrawsAfterItsCommand) {
    fake::Harness h;
    h.form.Form_Load();
    h.platform.dialogs().fontAnswers.push_back(std::nullopt);
    for (int item = 0; item <= edit_item::kPasteClipboardHex; ++item) {
        const int clears = h.platform.surface().clearCount();
        h.form.menuClick(MenuId::Edit, item);
        EXPECT_EQ(h.platform.surface().clearCount(), clears + 1) << "item " << item;
    }
    // The two empty journals said so, and the font dialog was shown and cancelled.
    EXPECT_EQ(h.platform.messageBox().shown.size(), 2u);
    EXPECT_EQ(h.platform.dialogs().fontShown, 1);
}

}  // namespace
}  // namespace veldran
