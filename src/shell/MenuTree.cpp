// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/MenuTree.h"

#include <string>
#include <utility>

#include "settings/SettingsFile.h"

namespace veldran {

namespace {

MenuItemDesign item(MenuId menu, int index, const char* caption, const char* shortcut = "",
                    bool enabled = true, bool visible = true, bool checkable = false) {
    MenuItemDesign design;
    design.menu = menu;
    design.index = index;
    design.caption = caption;
    design.shortcut = shortcut;
    design.enabled = enabled;
    design.visible = visible;
    design.checkable = checkable;
    return design;
}

MenuItemDesign withExtraShortcuts(MenuItemDesign design, std::vector<std::string> shortcuts) {
    design.extraShortcuts = std::move(shortcuts);
    return design;
}

}  // namespace

const std::vector<MenuItemDesign>& menuTree() {
    using M = MenuId;
    static const std::vector<MenuItemDesign> tree = {
        item(M::Main, 0, "ファイル(&F)"),
        item(M::Main, 1, "編集(&E)"),
        item(M::Main, 2, "検索(&S)"),
        item(M::Main, 3, "設定(&O)"),

        item(M::File, 0, "開く(&O)", "Ctrl+O"),
        item(M::File, 1, "保存したファイルに戻る(&R)"),
        item(M::File, 2, "上書き保存(&S)", "Ctrl+S"),
        item(M::File, 3, "名前を付けて保存(&A)"),
        item(M::File, 4, "-"),
        item(M::File, 5, "終了(&Q)"),
        item(M::File, 6, "新規(&N)", "", /*enabled=*/false),
        item(M::File, 7, "ファイルの容量追加(&E)"),

        item(M::Edit, 0, "元に戻す(&U)", "Ctrl+Z"),
        // The redo keys of most desktop programs as well.
        withExtraShortcuts(item(M::Edit, 1, "やり直し(&R)", "Ctrl+R"), {"Ctrl+Y", "Ctrl+Shift+Z"}),
        item(M::Edit, 2, "-"),
        item(M::Edit, 3, "データストックから貼り付け(&P)", "Ctrl+V"),
        item(M::Edit, 4, "データストックへコピー(&C)", "Ctrl+C"),
        item(M::Edit, 5, "-"),
        item(M::Edit, 6, "クリップボードから貼り付け"),
        item(M::Edit, 7, "クリップボードへコピー"),
        item(M::Edit, 8, "フォントの設定(&F)"),
        item(M::Edit, 9, "マーカーを削除(&D)", "Ctrl+D"),
        item(M::Edit, 10, "16進でクリップボードへコピー"),
        item(M::Edit, 11, "16進でクリップボードから貼り付け"),

        item(M::Find, 0, "検索(&F)", "Ctrl+F"),
        item(M::Find, 1, "次を検索(&N)", "F3"),
        item(M::Find, 2, "-", "", true, /*visible=*/false),
        item(M::Find, 4, "別の方法で検索", "", /*enabled=*/false, /*visible=*/false),
        item(M::Find, 5, "アドレスへ移動(&G)", "Ctrl+G"),
        item(M::Find, 6, "バイト列で検索(&B)", "Ctrl+B"),
        item(M::Find, 7, "前を検索(&P)", "Shift+F3"),

        item(M::Option, 0, "表示桁数(&F)：1"),
        item(M::Option, 1, "直接入力可能", "", true, true, /*checkable=*/true),
        item(M::Option, 2, "-"),
        item(M::Option, 3, "&CapsLock", "", true, true, true),
        item(M::Option, 4, "&NumLock", "", true, true, true),
        item(M::Option, 5, "&Insert", "", true, true, true),
        item(M::Option, 6, "&ScrollLock", "", true, true, true),
        item(M::Option, 7, "&Time", "", true, true, true),
        item(M::Option, 8, "&Date", "", true, true, true),
        item(M::Option, 9, "&Kana", "", true, true, true),
        item(M::Option, 10, "-"),
        item(M::Option, 11, "16進表示(&X)", "", true, true, true),
        item(M::Option, 12, "データインスペクタ(&P)", "", true, true, true),
    };
    return tree;
}

void loadMenuCaptions(Platform& platform, const std::string& iniFile) {
    struct Section {
        MenuId menu;
        const char* name;
        int count;
    };
    // "Menuedit" is spelt with a lower-case e, unlike the other two.
    constexpr Section kSections[] = {{MenuId::Main, "MenuMain", 4},
                                     {MenuId::File, "MenuFile", 8},
                                     {MenuId::Edit, "Menuedit", 10}};
    Menus& menus = platform.menus();
    for (const Section& s : kSections) {
        for (int i = 0; i < s.count; ++i) {
            const std::string current = menus.caption(s.menu, i);
            menus.setCaption(s.menu, i, ReadINI(s.name, std::to_string(i), current, iniFile));
        }
    }
}

}  // namespace veldran
