// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <memory>

#include "platform/Platform.h"
#include "qt/SinkLink.h"

class QMainWindow;
class QMenuBar;
class QSlider;
class QStatusBar;
class QWidget;

namespace veldran {

class QtLoadTimer;
class MainFrame;
class QtMenus;
class QtBeep;
class QtClipboard;
class QtDialogs;
class QtHexPane;
class QtInspector;
class QtMainWindow;
class QtMessageBox;
class QtNotifier;
class QtSlider;
class QtSurface;
class QtStatusBar;
class SurfaceWidget;

// The platform on Qt 6 Widgets. Construct it after the QApplication; it builds the main window
// hidden, at its starting size, so that the program can set itself up before show().
class QtPlatform final : public Platform {
public:
    QtPlatform();
    ~QtPlatform() override;
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    void show();

    [[nodiscard]] MainWindow& window() override;
    [[nodiscard]] Surface& surface() override;
    [[nodiscard]] Slider& slider() override;
    [[nodiscard]] StatusBar& statusBar() override;
    [[nodiscard]] Menus& menus() override;
    [[nodiscard]] Timer& loadTimer() override;
    [[nodiscard]] Dialogs& dialogs() override;
    [[nodiscard]] MessageBox& messageBox() override;
    [[nodiscard]] Beep& beep() override;
    [[nodiscard]] Clipboard& clipboard() override;
    [[nodiscard]] Notifier& notifier() override;
    [[nodiscard]] HexPane& hexPane() override;
    [[nodiscard]] Inspector& inspector() override;
    void setEventSink(WindowEvents* sink) override { link_.attach(sink); }

    [[nodiscard]] QMainWindow* mainWindowWidget() const;
    [[nodiscard]] QWidget* surfaceWidget() const;
    [[nodiscard]] QSlider* sliderWidget() const;
    [[nodiscard]] QStatusBar* statusBarWidget() const;
    [[nodiscard]] QMenuBar* menuBarWidget() const;
    [[nodiscard]] QtStatusBar& statusPanels() const { return *status_; }
    [[nodiscard]] QtMenus& menuSet() const { return *menus_; }
    [[nodiscard]] QWidget* hexPaneWidget() const;
    [[nodiscard]] QtInspector& inspectorPanel() const { return *inspector_; }

private:
    void keepClientHeight(int height);

    SinkLink link_;
    std::unique_ptr<MainFrame> frame_;
    SurfaceWidget* surfaceWidget_ = nullptr;
    std::unique_ptr<QtMainWindow> window_;
    std::unique_ptr<QtSurface> surface_;
    std::unique_ptr<QtSlider> slider_;
    std::unique_ptr<QtStatusBar> status_;
    std::unique_ptr<QtMenus> menus_;
    std::unique_ptr<QtLoadTimer> timer_;
    std::unique_ptr<QtDialogs> dialogs_;
    std::unique_ptr<QtMessageBox> messageBox_;
    std::unique_ptr<QtBeep> beep_;
    std::unique_ptr<QtClipboard> clipboard_;
    std::unique_ptr<QtNotifier> notifier_;
    std::unique_ptr<QtHexPane> hexPane_;
    std::unique_ptr<QtInspector> inspector_;
};

}  // namespace veldran
