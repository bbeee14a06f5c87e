// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <array>
#include <string>

#include "platform/Platform.h"
#include "qt/LockKeys.h"

class QLabel;
class QStatusBar;
class QTimer;

namespace veldran {

class PanelRow;

// The status bar "sBar". Lock panels show their text enabled while the lock is on and greyed
// while it is off, following the X server's indicator events; Insert is this program's own
// toggle, flipped by each press of the Insert key. Nothing here wakes an idle program but the
// clock, and that only while a clock panel is shown, once a minute.
class QtStatusBar final : public QObject, public StatusBar {
public:
    explicit QtStatusBar(QStatusBar& bar);
    ~QtStatusBar() override;

    void setPanelKind(int panel, PanelKind kind) override;
    void setPanelText(int panel, const std::string& text) override;
    [[nodiscard]] std::string panelText(int panel) const override;
    void setPanelWidth(int panel, int width) override;
    [[nodiscard]] int panelWidth(int panel) const override;
    void setPanelVisible(int panel, bool visible) override;
    [[nodiscard]] bool isPanelVisible(int panel) const override;
    void setPanelDescription(int panel, const std::string& description) override;
    [[nodiscard]] int height() const override;

    [[nodiscard]] QLabel* label(int panel) const;
    [[nodiscard]] bool insertOn() const { return insertOn_; }
    // Puts the texts written in this pass of the event loop into the labels now.
    void showPendingTexts() const;
    // Milliseconds until the clock next wakes the program, -1 while it does not.
    [[nodiscard]] int clockWakeInMs() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] static bool valid(int panel) { return panel >= 1 && panel <= kPanelCount; }
    void refreshLocks();
    void readLocksSoon();
    void refreshClock();
    [[nodiscard]] bool clockShown() const;
    void aimClock();
    void showKinds();

    QStatusBar& bar_;
    PanelRow* row_;
    QTimer* clockTimer_;  // runs only while a clock panel is shown
    LockKeys locks_;
    bool locksWatched_ = false;  // the X server tells of lock changes
    LockState lockState_;
    bool insertOn_ = false;
    bool insertHeld_ = false;
    bool lockReadPending_ = false;
    struct Pending {
        std::string text;
        bool waiting = false;
    };
    // Texts written but not shown yet; showing them changes no state the program sees.
    mutable std::array<Pending, kPanelCount> pending_{};
    mutable bool flushScheduled_ = false;
    std::array<PanelKind, kPanelCount> kinds_{};
};

}  // namespace veldran
