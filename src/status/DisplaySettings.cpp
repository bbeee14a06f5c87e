// SPDX-License-Identifier: GPL-3.0-or-later

#include "status/DisplaySettings.h"

#include <string>

#include "settings/MenuItems.h"
#include "view/ByteReadings.h"
#include "view/GridLayout.h"
#include "view/HexView.h"

namespace veldran {

void setHexView(EditorState& state, Platform& platform, bool on) {
    state.HexView = on;
    platform.menus().setChecked(MenuId::Option, option_item::kHexView, on);
    state.HexNibbleAt = -1;
    state.HexPending = -1;
    // On, the layout places both panes once Cols is known; off, the grid takes the area again.
    if (!on) placePanes(state, platform);
    Form_Resize(state, platform);
}

void setInspectorShown(EditorState& state, Platform& platform, bool on) {
    state.InspectorShown = on;
    platform.menus().setChecked(MenuId::Option, option_item::kInspector, on);
    platform.inspector().setShown(on);
    showInspector(state, platform);
}

void MenuOption_Click(EditorState& state, Platform& platform, int Index) {
    Menus& menus = platform.menus();
    if (Index == option_item::kHexView) {
        setHexView(state, platform, !state.HexView);
        return;
    }
    if (Index == option_item::kInspector) {
        setInspectorShown(state, platform, !state.InspectorShown);
        return;
    }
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
            platform.hexPane().surface().setTakesEveryKey(checked);
        }
    }
}

}  // namespace veldran
