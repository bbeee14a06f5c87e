// SPDX-License-Identifier: GPL-3.0-or-later

#include "files/FileCommands.h"

#include "core/BufferWrites.h"
#include "core/NumberText.h"
#include "core/Rounding.h"
#include "files/FileLoading.h"
#include "files/FileSaving.h"
#include "files/MemoryNeed.h"
#include "settings/MenuItems.h"
#include "view/GridLayout.h"
#include "view/HexLayout.h"

namespace veldran {

void MenuFile_Click(EditorState& state, Platform& platform, int Index) {
    if (state.Loading()) return;
    switch (Index) {
        case file_item::kOpen:
            // The load takes the name only once it has the file: a failed open must not leave
            // Save pointing at a file other than the one shown.
            if (const auto name = platform.dialogs().showOpen()) fLoad(state, platform, *name);
            break;
        case file_item::kRevert:
            // The user's word to drop the changes: their record goes with them.
            fLoad(state, platform, state.CurrentFile, PreviousChanges::GiveUp);
            break;
        case file_item::kSave:
            fSave(state, platform);
            break;
        case file_item::kSaveAs:
            if (const auto name = platform.dialogs().showSave()) {
                state.CurrentFile = *name;
                fSave(state, platform);
            }
            break;
        case file_item::kQuit:
            platform.window().endProgram();
            break;
        case file_item::kAddCapacity:
            addCapacityCommand(state, platform);
            break;
        default:
            break;
    }
}

void addCapacityCommand(EditorState& state, Platform& platform) {
    // The buffer is pinned while a load writes into it; the menu waits for the load anyway.
    if (state.Loading()) return;
    const std::string answer =
        platform.dialogs().inputBox("追加バイト数", "ファイルの容量追加", "0");
    const std::optional<double> added = parseNumber(answer);
    if (!added) return;
    const std::optional<std::int64_t> v =
        roundHalfEven64(static_cast<double>(state.LastIndex()) + *added);
    if (!v || *v < 0) return;
    // Growing follows the limit of a load: what the machine cannot hold is refused at once.
    const std::int64_t growth = *v - state.LastIndex();
    if (growth > 0 && !fitsInMemory(growth, memoryRoom())) return;
    const std::int32_t digits = addressDigits(state.LastIndex());
    if (!resizeBuffer(state, static_cast<std::size_t>(*v) + 1)) return;
    // Beside the hex pane the address may now take a digit more or fewer, which moves the pairs.
    if (state.HexView && addressDigits(state.LastIndex()) != digits) Form_Resize(state, platform);
}

void bgWork_OLEDragDrop(EditorState& state, Platform& platform,
                        const std::vector<std::string>& files) {
    if (files.empty() || files.front().empty() || state.Loading()) return;
    fLoad(state, platform, files.front());
}

void Form_Unload(EditorState& state, Platform& platform) {
    if (!state.Loading()) return;
    // Without waiting for the disk: a read in flight finishes on its own, into the reader's own
    // block.
    state.CurrentLoad.reset();
    platform.loadTimer().setEnabled(false);
}

}  // namespace veldran
