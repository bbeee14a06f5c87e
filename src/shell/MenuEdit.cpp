// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/MenuEdit.h"

#include "core/Markers.h"
#include "core/UndoRedo.h"
#include "input/DataStock.h"
#include "input/HexTransfer.h"
#include "shell/MenuTree.h"
#include "view/GridLayout.h"
#include "view/RowRendering.h"

namespace veldran {
namespace {
constexpr const char* kNoDataTitle = "データがないので";
}  // namespace

void undoCommand(EditorState& state, Platform& platform) {
    if (!undoOnce(state)) platform.messageBox().show("元に戻せません", kNoDataTitle);
}

void redoCommand(EditorState& state, Platform& platform) {
    if (!redoOnce(state)) platform.messageBox().show("やり直しできません", kNoDataTitle);
}

void MenuEdit_Click(EditorState& state, Platform& platform, int Index) {
    switch (Index) {
        case edit_item::kUndo:
            undoCommand(state, platform);
            break;
        case edit_item::kRedo:
            redoCommand(state, platform);
            break;
        case edit_item::kPasteStock:
            pasteFromStock(state, platform);
            break;
        case edit_item::kCopyStock:
            copyToStock(state, platform);
            break;
        case edit_item::kPasteClipboard:
            pasteFromClipboard(state, platform);
            break;
        case edit_item::kCopyClipboard:
            copyToClipboard(state, platform);
            break;
        case edit_item::kFont:
            fontCommand(state, platform);
            break;
        case edit_item::kClearMarkers:
            clearMarkers(state);
            break;
        case edit_item::kCopyClipboardHex:
            copyHexToClipboard(state, platform);
            break;
        case edit_item::kPasteClipboardHex:
            pasteHexFromClipboard(state, platform);
            break;
        default:
            break;
    }
    GraphChange(state, platform);
}

}  // namespace veldran
