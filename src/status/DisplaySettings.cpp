// SPDX-License-Identifier: GPL-3.0-or-later

#include "status/DisplaySettings.h"

#include <string>

#include "settings/MenuItems.h"

namespace veldran {

void MenuOption_Click(EditorState& state, Platform& platform, int Index) {
    Menus& menus = platform.menus();
    if (Index == option_item::kDigits) {
        state.DisplayDigits = static_cast<std::int16_t>(state.DisplayDigits % 4 + 1);
        menus.setCaption(MenuId::Option, option_item::kDigits,
                         "表示桁数(&F)：" + std::to_string(state.DisplayDigits));
        const int width = state.DisplayDigits * 11 + 22;
        platform.statusBar().setPanelWidth(11, width);
        platform.statusBar().setPanelWidth(12, width);
        return;
    }
    const bool showsPanel =
        Index >= option_item::kFirstPanelItem && Index <= option_item::kLastPanelItem;
    if (Index == option_item::kDirectInput || showsPanel) {
        const bool checked = !menus.isChecked(MenuId::Option, Index);
        menus.setChecked(MenuId::Option, Index, checked);
        if (showsPanel)
            platform.statusBar().setPanelVisible(option_item::panelOfItem(Index), checked);
        // With keys written as bytes, a lone Alt is a key like any other, not a way into the
        // menu bar, and so are the keys of the extra shortcuts.
        if (Index == option_item::kDirectInput) {
            menus.setAltNavigation(!checked);
            menus.setExtraShortcuts(!checked);
            platform.surface().setTakesEveryKey(checked);
        }
    }
}

}  // namespace veldran
