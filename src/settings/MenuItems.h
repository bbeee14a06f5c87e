// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The menu items by number, for every layer that dispatches on them or reads their marks.

namespace veldran {

// Indices of the items whose commands the handlers dispatch on.
namespace file_item {
inline constexpr int kOpen = 0, kRevert = 1, kSave = 2, kSaveAs = 3, kQuit = 5, kNew = 6,
                     kAddCapacity = 7;
}
namespace edit_item {
inline constexpr int kUndo = 0, kRedo = 1, kPasteStock = 3, kCopyStock = 4, kPasteClipboard = 6,
                     kCopyClipboard = 7, kFont = 8, kClearMarkers = 9, kCopyClipboardHex = 10,
                     kPasteClipboardHex = 11;
}
namespace find_item {
inline constexpr int kFind = 0, kFindNext = 1, kGoToAddress = 5, kFindBytes = 6, kFindPrevious = 7;
}
namespace option_item {
inline constexpr int kDigits = 0, kDirectInput = 1, kCapsLock = 3, kNumLock = 4, kInsert = 5,
                     kScrollLock = 6, kTime = 7, kDate = 8, kKana = 9, kHexView = 11,
                     kInspector = 12;
// The check items that show or hide a status panel: item i shows panel i - 1.
inline constexpr int kFirstPanelItem = kCapsLock, kLastPanelItem = kKana;
[[nodiscard]] constexpr int panelOfItem(int item) {
    return item - 1;
}
}  // namespace option_item

}  // namespace veldran
