#include "shell/MenuTree.h"

#include <gtest/gtest.h>

#include "fake/Harness.h"

namespace veldran {
namespace {

TEST(MenuTreeTest, StartsAsDesigned) {
    struct Row {
        MenuId menu;
        int index;
        const char* caption;
        const char* shortcut;
        bool enabled = true, visible = true, checkable = false;
    };
    using M = MenuId;
    const Row rows[] = {
        {M::Main, 0, "ファイル(&F)", ""},
        {M::Main, 1, "編集(&E)", ""},
        {M::Main, 2, "検索(&S)", ""},
        {M::Main, 3, "設定(&O)", ""},
        {M::File, 0, "開く(&O)", "Ctrl+O"},
        {M::File, 1, "保存したファイルに戻る(&R)", ""},
        {M::File, 2, "上書き保存(&S)", "Ctrl+S"},
        {M::File, 3, "名前を付けて保存(&A)", ""},
        {M::File, 4, "-", ""},
        {M::File, 5, "終了(&Q)", ""},
        {M::File, 6, "新規(&N)", "", false},
        {M::File, 7, "ファイルの容量追加(&E)", ""},
        {M::Edit, 0, "元に戻す(&U)", "Ctrl+Z"},
        {M::Edit, 1, "やり直し(&R)", "Ctrl+R"},
        {M::Edit, 2, "-", ""},
        {M::Edit, 3, "データストックから貼り付け(&P)", "Ctrl+V"},
        {M::Edit, 4, "データストックへコピー(&C)", "Ctrl+C"},
        {M::Edit, 5, "-", ""},
        {M::Edit, 6, "クリップボードから貼り付け", ""},
        {M::Edit, 7, "クリップボードへコピー", ""},
        {M::Edit, 8, "フォントの設定(&F)", ""},
        {M::Edit, 9, "マーカーを削除(&D)", "Ctrl+D"},
        {M::Find, 0, "検索(&F)", "Ctrl+F"},
        {M::Find, 1, "次を検索(&N)", "F3"},
        {M::Find, 2, "-", "", true, false},
        {M::Find, 4, "別の方法で検索", "", false, false},
        {M::Find, 5, "アドレスへ移動(&G)", "Ctrl+G"},
        {M::Option, 0, "表示桁数(&F)：1", ""},
        {M::Option, 1, "直接入力可能", "", true, true, true},
        {M::Option, 2, "-", ""},
        {M::Option, 3, "&CapsLock", "", true, true, true},
        {M::Option, 4, "&NumLock", "", true, true, true},
        {M::Option, 5, "&Insert", "", true, true, true},
        {M::Option, 6, "&ScrollLock", "", true, true, true},
        {M::Option, 7, "&Time", "", true, true, true},
        {M::Option, 8, "&Date", "", true, true, true},
        {M::Option, 9, "&Kana", "", true, true, true},
    };
    fake::Harness h;
    h.form.Form_Load();
    const auto& items = h.platform.menus().items;
    ASSERT_EQ(items.size(), std::size(rows));
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caption);
        const auto* item = h.platform.menus().find(r.menu, r.index);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->spec.caption, r.caption);
        EXPECT_EQ(item->spec.shortcut, r.shortcut);
        EXPECT_EQ(item->spec.enabled, r.enabled);
        EXPECT_EQ(item->spec.visible, r.visible);
        EXPECT_EQ(item->spec.checkable, r.checkable);
        EXPECT_FALSE(item->checked);
    }
    EXPECT_EQ(h.platform.menus().find(MenuId::Find, 3), nullptr);
}

TEST(MenuEditTest, EveryItemRedrawsAfterItsCommand) {
    fake::Harness h;
    h.form.Form_Load();
    h.platform.dialogs().fontAnswers.push_back(std::nullopt);
    for (int item = 0; item <= 9; ++item) {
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
