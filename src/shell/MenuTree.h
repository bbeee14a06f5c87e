// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <vector>

#include "platform/Platform.h"
#include "settings/MenuItems.h"

namespace veldran {

// The menu bar: every item with its caption, shortcut and state at start-up.
[[nodiscard]] const std::vector<MenuItemDesign>& menuTree();

// Replaces the captions of the top-level, File and Edit menus from the settings file.
void loadMenuCaptions(Platform& platform, const std::string& iniFile);

}  // namespace veldran
