// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtPlatform.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QMenuBar>
#include <QSlider>
#include <QStatusBar>
#include <cmath>

#include "qt/AccessibilityBus.h"
#include "qt/FontChoice.h"
#include "qt/GridAccessible.h"
#include "qt/MainFrame.h"
#include "qt/QtBeep.h"
#include "qt/QtByteReadings.h"
#include "qt/QtClipboard.h"
#include "qt/QtDialogs.h"
#include "qt/QtHexPane.h"
#include "qt/QtLoadTimer.h"
#include "qt/QtMainWindow.h"
#include "qt/QtMenus.h"
#include "qt/QtMessageBox.h"
#include "qt/QtNotifier.h"
#include "qt/QtSlider.h"
#include "qt/QtStatusBar.h"
#include "qt/QtSurface.h"
#include "qt/ScreenUnits.h"
#include "qt/SurfaceWidget.h"

namespace veldran {

namespace {

// The client area at start-up: 311 x 242 pixels at 96 DPI, larger on a screen scaled up.
constexpr double kClientWidthTwips = 4665;
constexpr double kClientHeightTwips = 3630;
const QString kIconResource = QStringLiteral(":/veldran.png");

}  // namespace

QtPlatform::QtPlatform() : frame_(std::make_unique<MainFrame>(link_)) {
    MainFrame& frame = *frame_;
    const FontStyle gridFont = defaultFontStyle();
    frame.setFont(toQFont(gridFont));
    // The menus keep the desktop's menu font; only the window's own text uses the grid font.
    frame.menuBar()->setFont(QApplication::font(frame.menuBar()));
    if (QFile::exists(kIconResource)) frame.setWindowIcon(QIcon(kIconResource));

    QWidget* area = frame.centralArea();
    installGridAccessible();
    guardAccessibilityBus();
    surfaceWidget_ = new SurfaceWidget(link_, area);
    surfaceWidget_->setObjectName(QStringLiteral("bgWork"));
    surfaceWidget_->setAccessibleName(QStringLiteral("データ"));
    surfaceWidget_->setAccessibleDescription(QStringLiteral("データ表示領域"));

    window_ = std::make_unique<QtMainWindow>(link_, frame);
    surface_ = std::make_unique<QtSurface>(*surfaceWidget_, gridFont);
    slider_ = std::make_unique<QtSlider>(link_, area);
    surfaceWidget_->setWheelTarget(slider_->widget());
    hexPane_ = std::make_unique<QtHexPane>(link_, area, surfaceWidget_, gridFont);
    hexPane_->widget()->setWheelTarget(slider_->widget());
    // Tab goes from the grid to the hex pane while it is shown, then to the slider.
    QWidget::setTabOrder(surfaceWidget_, hexPane_->widget());
    QWidget::setTabOrder(hexPane_->widget(), slider_->widget());
    status_ = std::make_unique<QtStatusBar>(*frame.statusBarWidget());
    window_->setBeforePaintNow([this] { status_->showPendingTexts(); });
    menus_ = std::make_unique<QtMenus>(link_, *frame.menuBar());
    timer_ = std::make_unique<QtLoadTimer>(link_, &frame);
    dialogs_ = std::make_unique<QtDialogs>(frame, gridFont);
    messageBox_ = std::make_unique<QtMessageBox>(frame);
    beep_ = std::make_unique<QtBeep>();
    clipboard_ = std::make_unique<QtClipboard>();
    notifier_ = std::make_unique<QtNotifier>(link_, frame);
    inspector_ = std::make_unique<QtInspector>(link_, frame);

    const int width = twipsToPixelsX(kClientWidthTwips, frame);
    const int height = twipsToPixelsY(kClientHeightTwips, frame);
    frame.resize(width, height);
    frame.relayout();
    frame.resize(width + (width - frame.clientWidth()), height);
    keepClientHeight(height);
    // Until the window is laid out again, clientHeight() is still the one from before the build.
    menus_->setAfterBuild([this] {
        if (!frame_->isVisible()) keepClientHeight(frame_->clientHeight());
    });
    // The grid takes the keys when the window first comes up.
    surfaceWidget_->setFocus();
}

QtPlatform::~QtPlatform() {
    link_.attach(nullptr);
    // The application-wide key filter goes before the labels it updates; then the widgets,
    // before the adapters that only hold pointers into them.
    status_.reset();
    frame_.reset();
}

// Built or rebuilt menus change the menu bar's height; a hidden window keeps its client area.
void QtPlatform::keepClientHeight(int height) {
    frame_->relayout();
    const int missing = height - frame_->clientHeight();
    if (missing != 0) frame_->resize(frame_->width(), frame_->height() + missing);
    frame_->settle();
}

void QtPlatform::show() {
    if (link_.ended()) return;
    frame_->show();
}

MainWindow& QtPlatform::window() {
    return *window_;
}
Surface& QtPlatform::surface() {
    return *surface_;
}
Slider& QtPlatform::slider() {
    return *slider_;
}
StatusBar& QtPlatform::statusBar() {
    return *status_;
}
Menus& QtPlatform::menus() {
    return *menus_;
}
Timer& QtPlatform::loadTimer() {
    return *timer_;
}
Dialogs& QtPlatform::dialogs() {
    return *dialogs_;
}
MessageBox& QtPlatform::messageBox() {
    return *messageBox_;
}
Beep& QtPlatform::beep() {
    return *beep_;
}
Clipboard& QtPlatform::clipboard() {
    return *clipboard_;
}
Notifier& QtPlatform::notifier() {
    return *notifier_;
}
HexPane& QtPlatform::hexPane() {
    return *hexPane_;
}
Inspector& QtPlatform::inspector() {
    return *inspector_;
}

QMainWindow* QtPlatform::mainWindowWidget() const {
    return frame_.get();
}
QWidget* QtPlatform::surfaceWidget() const {
    return surfaceWidget_;
}
QSlider* QtPlatform::sliderWidget() const {
    return slider_->widget();
}
QStatusBar* QtPlatform::statusBarWidget() const {
    return frame_->statusBarWidget();
}
QMenuBar* QtPlatform::menuBarWidget() const {
    return frame_->menuBar();
}
QWidget* QtPlatform::hexPaneWidget() const {
    return hexPane_->widget();
}

}  // namespace veldran
