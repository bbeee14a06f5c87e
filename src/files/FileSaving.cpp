#include "files/FileSaving.h"

#include "platform/FileAccess.h"
#include "platform/ProcessInfo.h"

namespace veldran {

void fSave(EditorState& state, Platform& platform) {
    if (state.CurrentFile.empty()) {
        // The open dialog, not the save dialog; its cancel counts as a failed save.
        const auto name = platform.dialogs().showOpen();
        if (!name) {
            platform.messageBox().show(kSaveFailedMessage, kProgramTitle);
            return;
        }
        state.CurrentFile = *name;
    }
    platform.statusBar().setPanelText(1, "Saving File...");
    if (!replaceFileContents(state.CurrentFile, state.DataBuffer.bytes())) {
        platform.messageBox().show(kSaveFailedMessage, kProgramTitle);
        return;
    }
    platform.statusBar().setPanelText(1, "Saving File... Done");
    platform.window().setCaption(state.CurrentFile);
}

}  // namespace veldran
