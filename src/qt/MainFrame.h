// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QMainWindow>
#include <QSize>

class QStatusBar;

namespace veldran {

class SinkLink;

// The main window. Its client area is the central widget (which has no layout: the program
// places the surface and the slider itself) together with the status bar below it.
class MainFrame final : public QMainWindow {
public:
    explicit MainFrame(SinkLink& link);

    [[nodiscard]] QWidget* centralArea() const { return central_; }
    [[nodiscard]] QStatusBar* statusBarWidget() const { return bar_; }
    [[nodiscard]] int clientWidth() const;
    [[nodiscard]] int clientHeight() const;

    // Lays the window out now, also while it is hidden (Qt would wait until it is shown), and
    // raises the resize event if the client area changed.
    void settle();
    // The same without raising the event, for a size that is only a step on the way.
    void relayout();
    // Gives the window this outer width (frame included) once its frame is known: before the
    // window is first shown, the frame the window manager adds is not, and the width asked for
    // is given again, with the real frame, when it is.
    void keepOuterWidth(int outer);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteClientSize();
    void fitKeptOuterWidth();

    SinkLink& link_;
    QWidget* central_;
    QStatusBar* bar_;
    QSize reportedCentral_;
    int reportedStatusHeight_ = -1;
    int keptOuter_ = 0;       // 0: none to keep
    int keptForBorder_ = -1;  // the frame's width when the kept width was last given
};

}  // namespace veldran
