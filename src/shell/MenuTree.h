#pragma once

#include <vector>

#include "platform/Platform.h"

namespace veldran {

// Indices of the items whose commands the handlers dispatch on.
namespace file_item {
inline constexpr int kOpen = 0, kRevert = 1, kSave = 2, kSaveAs = 3, kQuit = 5, kNew = 6,
                     kAddCapacity = 7;
}
namespace edit_item {
inline constexpr int kUndo = 0, kRedo = 1, kPasteStock = 3, kCopyStock = 4, kPasteClipboard = 6,
                     kCopyClipboard = 7, kFont = 8, kClearMarkers = 9;
}
namespace find_item {
inline constexpr int kFind = 0, kFindNext = 1, kGoToAddress = 5;
}
namespace option_item {
inline constexpr int kDigits = 0, kDirectInput = 1, kCapsLock = 3, kKana = 9;
}

// The menu bar as designed: every item with its caption, shortcut and initial state.
[[nodiscard]] const std::vector<MenuItemSpec>& menuTree();

// Replaces the captions of the top-level, File and Edit menus from the settings file.
void loadMenuCaptions(Platform& platform, const std::string& iniFile);

}  // namespace veldran
