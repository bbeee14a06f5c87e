// SPDX-License-Identifier: GPL-3.0-or-later

#include "shell/frmMain.h"

#include <new>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/BufferWrites.h"
#include "core/Markers.h"
#include "core/UndoRedo.h"
#include "files/FileCommands.h"
#include "files/FileLoading.h"
#include "files/Recovery.h"
#include "input/DirectInput.h"
#include "input/HexTyping.h"
#include "input/KeyboardCaret.h"
#include "input/MouseEntry.h"
#include "settings/MenuItems.h"
#include "settings/SettingsFile.h"
#include "shell/EditReport.h"
#include "shell/MenuEdit.h"
#include "shell/MenuFind.h"
#include "shell/MenuTree.h"
#include "status/DisplaySettings.h"
#include "status/PointerReadout.h"
#include "status/StatusPanels.h"
#include "view/GridLayout.h"
#include "view/RowRendering.h"

namespace veldran {

frmMain::frmMain(Platform& platform, ProcessInfo process)
    : platform_(platform), process_(std::move(process)) {
    platform_.menus().build(menuTree());
    setUpStatusPanels(platform_);
    platform_.loadTimer().setEnabled(false);
}

frmMain::~frmMain() {
    platform_.setEventSink(nullptr);
}

template <class Handler>
void frmMain::guarded(Handler&& handler) {
    try {
        // What the handler writes is reported once it is done.
        state_.WrittenCount = 0;
        const Marker& cursor = state_.Markers[0];
        const std::optional<std::int64_t> cursorBefore =
            cursor.Active ? std::optional(markerIndex(state_, cursor)) : std::nullopt;
        handler();
        reportEdit(state_, platform_, cursorBefore);
    } catch (const std::bad_alloc&) {
        platform_.beep().beep();
    } catch (const std::length_error&) {  // a size beyond what a container can hold
        platform_.beep().beep();
    }
}

void frmMain::Form_Load() {
    EditorState& s = state_;
    // Events reach the handlers from here on, once the window is being brought up.
    platform_.setEventSink(this);
    platform_.window().setCaption(process_.title);
    s.IniFile = InAppDir(process_.appDirectory, kIniFileName);

    const auto captionLoad =
        settingToBoolean(ReadINI("Initialize", "CaptionLoad", "False", s.IniFile));
    if (captionLoad.value_or(false)) loadMenuCaptions(platform_, s.IniFile);
    s.MaxUndo = settingToInteger(ReadINI("Initialize", "MaxUndo", "50", s.IniFile))
                    .value_or(kDefaultMaxUndo);
    s.DisplayDigits = 1;
    // The hex view and the inspector are off unless the settings file asks for them.
    const auto hexView = settingToBoolean(ReadINI("Initialize", "HexView", "False", s.IniFile));
    const auto inspector =
        settingToBoolean(ReadINI("Initialize", "DataInspector", "False", s.IniFile));
    if (hexView.value_or(false)) {
        s.HexView = true;
        platform_.menus().setChecked(MenuId::Option, option_item::kHexView, true);
    }
    if (inspector.value_or(false)) setInspectorShown(s, platform_, true);
    s.Markers[0].Color = kCursorColour;
    s.Markers[1].Color = kSelectionEndColour;

    Dialogs& dialogs = platform_.dialogs();
    dialogs.setFileDialogTitle("ファイルの読込・保存");
    dialogs.setFont(platform_.surface().font());

    setUpJournals(s);

    measureCells(s, platform_.surface());
    measureArea(s, platform_);
    s.Cols = colsForArea(s);
    s.Rows = rowsForArea(s);

    // Unsaved changes are kept from the first buffer on; a record that cannot be written is
    // told once, on the window's thread.
    if (!process_.recordFolder.empty()) {
        record_ = std::make_unique<RecordWriter>(process_.recordFolder,
                                                 [this] { platform_.notifier().notify(); });
        s.Record = record_.get();
    }

    // A screenful of bytes; without even that the program cannot run.
    // Indices 0 to Cols x Rows: one byte more than a screenful.
    ByteBuffer first;
    const std::size_t size = static_cast<std::size_t>(s.Cols) * s.Rows + 1;
    if (!first.recreate(size)) throw std::bad_alloc();
    replaceBuffer(s, std::move(first),
                  RecordBase{{}, FileIdentity{0, 0, static_cast<std::int64_t>(size), 0, 0}}, false);

    guarded([&] { fLoad(s, platform_, process_.commandLine); });
    Form_Resize(s, platform_);
    // Records left by earlier runs are offered once the window is up.
    startUpOffersDue_ = s.Record != nullptr;
    if (startUpOffersDue_) platform_.notifier().notify();
}

void frmMain::resized() {
    guarded([&] { Form_Resize(state_, platform_); });
}
void frmMain::closing() {
    Form_Unload(state_, platform_);
}
void frmMain::surfaceMouseMove(int, int, float x, float y) {
    guarded([&] { bgWork_MouseMove(state_, platform_, x, y); });
}
void frmMain::surfaceMouseDown(int button, int shift, float, float) {
    guarded([&] {
        settleTypedNibble();
        bgWork_MouseDown(state_, platform_, button, shift);
    });
}
void frmMain::surfaceDoubleClick() {
    guarded([&] {
        settleTypedNibble();
        bgWork_DblClick(state_, platform_);
    });
}
void frmMain::surfaceKeyDown(int keyCode, int shift) {
    guarded([&] {
        settleTypedNibble();
        // A keyboard user reads the cursor's address and byte where the pointer's would show.
        if (bgWork_KeyDown(state_, platform_, keyCode, shift)) caretReadout(state_, platform_);
    });
}
void frmMain::surfaceKeyUp(int keyCode, int shift) {
    guarded([&] { bgWork_KeyUp(state_, platform_, keyCode, shift); });
}
void frmMain::surfaceDrop(const std::vector<std::string>& files) {
    guarded([&] {
        settleTypedNibble();
        bgWork_OLEDragDrop(state_, platform_, files);
    });
}
void frmMain::sliderScroll() {
    guarded([&] { Vscroll_Scroll(state_, platform_); });
}
void frmMain::sliderChange() {
    guarded([&] { VScroll_Change(state_, platform_); });
}
void frmMain::sliderKeyUp(int keyCode, int shift) {
    guarded([&] { Vscroll_KeyUp(state_, platform_, keyCode, shift); });
}
void frmMain::loadTimerTick() {
    guarded([&] { fOpenTimer_Timer(state_, platform_); });
    // The offers of start-up wait for the file of the command line, and its own offer.
    if (startUpOffersDue_ && !state_.Loading()) platform_.notifier().notify();
}

void frmMain::menuClick(MenuId menu, int index) {
    guarded([&] {
        settleTypedNibble();
        dispatchMenu(menu, index);
    });
}
void frmMain::hexMouseMove(int, int, float x, float y) {
    guarded([&] { bgHex_MouseMove(state_, platform_, x, y); });
}
void frmMain::hexKeyDown(int keyCode, int shift) {
    guarded([&] {
        if (bgHex_KeyDown(state_, platform_, keyCode, shift)) caretReadout(state_, platform_);
    });
}
void frmMain::hexFocusOut() {
    guarded([&] { settleTypedNibble(); });
}
void frmMain::inspectorClosed() {
    guarded([&] { setInspectorShown(state_, platform_, false); });
}

void frmMain::settleTypedNibble() {
    if (settleNibble(state_)) GraphChange(state_, platform_);
}

void frmMain::noticed() {
    guarded([&] {
        if (startUpOffersDue_ && !state_.Loading()) {
            startUpOffersDue_ = false;
            offerStartUpRecords(state_, platform_, process_.commandLine.empty());
        }
        reportRecordTrouble(state_, platform_);
    });
}

void frmMain::dispatchMenu(MenuId menu, int index) {
    switch (menu) {
        case MenuId::Edit:
            MenuEdit_Click(state_, platform_, index);
            break;
        case MenuId::Option:
            MenuOption_Click(state_, platform_, index);
            break;
        case MenuId::File:
            MenuFile_Click(state_, platform_, index);
            break;
        case MenuId::Find:
            MenuFind_Click(state_, platform_, index);
            break;
        case MenuId::Main:
            break;
    }
}

}  // namespace veldran
