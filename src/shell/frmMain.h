// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The main window: owns the editor state, runs start-up, and holds the one table that maps
// each window event to its handler.

#include <memory>

#include "core/EditorState.h"
#include "platform/Platform.h"
#include "platform/ProcessInfo.h"
#include "platform/RecordWriter.h"

namespace veldran {

class frmMain final : public WindowEvents {
public:
    // Gives the controls their state at start-up; events are taken from Form_Load on.
    frmMain(Platform& platform, ProcessInfo process);
    ~frmMain() override;
    frmMain(const frmMain&) = delete;
    frmMain& operator=(const frmMain&) = delete;

    void Form_Load();

    [[nodiscard]] EditorState& state() { return state_; }
    [[nodiscard]] const EditorState& state() const { return state_; }

    // The event table.
    void resized() override;
    void closing() override;
    void surfaceMouseMove(int button, int shift, float x, float y) override;
    void surfaceMouseDown(int button, int shift, float x, float y) override;
    void surfaceDoubleClick() override;
    void surfaceKeyDown(int keyCode, int shift) override;
    void surfaceKeyUp(int keyCode, int shift) override;
    void surfaceDrop(const std::vector<std::string>& files) override;
    void sliderScroll() override;
    void sliderChange() override;
    void sliderKeyUp(int keyCode, int shift) override;
    void loadTimerTick() override;
    void menuClick(MenuId menu, int index) override;
    void noticed() override;
    void hexMouseMove(int button, int shift, float x, float y) override;
    void hexKeyDown(int keyCode, int shift) override;
    void hexFocusOut() override;
    void inspectorClosed() override;

private:
    // Runs one handler. A failed allocation ends only the command that made it: every command
    // allocates what it needs before it changes anything, so the beep is all that happens.
    template <class Handler>
    void guarded(Handler&& handler);
    void dispatchMenu(MenuId menu, int index);
    // Before anything but typing goes on: a hex digit typed alone is written.
    void settleTypedNibble();

    Platform& platform_;
    ProcessInfo process_;
    EditorState state_;
    bool startUpOffersDue_ = false;
    // Last, so that it stops first: its thread reads the buffer of state_ until it has written
    // what is pending.
    std::unique_ptr<RecordWriter> record_;
};

}  // namespace veldran
