// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FileSaving.h"

#include <optional>

#include "platform/FileSave.h"
#include "platform/ProcessInfo.h"

namespace veldran {

void fSave(EditorState& state, Platform& platform) {
    if (state.CurrentFile.empty()) {
        // The open dialog, not the save dialog, but one that takes a new name; its cancel counts
        // as a failed save.
        const auto name = platform.dialogs().showOpenToSave();
        if (!name) {
            platform.messageBox().show(kSaveFailedMessage, kProgramTitle);
            return;
        }
        state.CurrentFile = *name;
    }
    // "Saving File..." only once the file is open for writing: a refused save says nothing there.
    std::optional<FileSave> save = FileSave::open(state.CurrentFile);
    if (!save) {
        platform.messageBox().show(kSaveFailedMessage, kProgramTitle);
        return;
    }
    platform.statusBar().setPanelText(1, "Saving File...");
    if (!save->write(state.DataBuffer.bytes())) {
        platform.messageBox().show(kSaveFailedMessage, kProgramTitle);
        return;
    }
    platform.statusBar().setPanelText(1, "Saving File... Done");
    platform.window().setCaption(state.CurrentFile);
}

}  // namespace veldran
