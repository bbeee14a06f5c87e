#include "status/DisplaySettings.h"

#include <string>

namespace veldran {

void MenuOption_Click(EditorState& state, Platform& platform, int Index) {
    Menus& menus = platform.menus();
    if (Index == 0) {
        state.DisplayDigits = static_cast<std::int16_t>(state.DisplayDigits % 4 + 1);
        menus.setCaption(MenuId::Option, 0, "表示桁数(&F)：" + std::to_string(state.DisplayDigits));
        const int width = state.DisplayDigits * 11 + 22;
        platform.statusBar().setPanelWidth(11, width);
        platform.statusBar().setPanelWidth(12, width);
        return;
    }
    if (Index == 1 || (Index >= 3 && Index <= 9)) {
        const bool checked = !menus.isChecked(MenuId::Option, Index);
        menus.setChecked(MenuId::Option, Index, checked);
        if (Index >= 3) platform.statusBar().setPanelVisible(Index - 1, checked);
        // With keys written as bytes, a lone Alt is a key like any other, not a way into the
        // menu bar.
        if (Index == 1) {
            menus.setAltNavigation(!checked);
            platform.surface().setTakesEveryKey(checked);
        }
    }
}

}  // namespace veldran
