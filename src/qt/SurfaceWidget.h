// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <QWidget>

namespace veldran {

class EdgeFrame;
class GridText;
class SinkLink;

// The drawing area "bgWork": it shows an image the program draws into, so what was drawn
// survives covering and uncovering without the program being asked to draw again. What is
// drawn is described first and rendered into the image only when the image is painted on
// screen or read, so that a burst of redraws between two paints costs one rendering.
class SurfaceWidget final : public QWidget {
    Q_OBJECT

public:
    // Whoever keeps the description of what the image is to show.
    class Drawing {
    public:
        // Renders into the image whatever has been described since the last call.
        virtual void renderInto(QImage& image) = 0;
        // The image's pixels were changed by other hands: what it holds is no longer known.
        virtual void imageTouched() = 0;

    protected:
        ~Drawing() = default;
    };

    // Whoever knows what the image shows as text, for assistive tools.
    class TextSource {
    public:
        [[nodiscard]] virtual const GridText& gridText() = 0;

    protected:
        ~TextSource() = default;
    };

    // A parent is where the focus frame goes; without one the grid shows no focus.
    SurfaceWidget(SinkLink& link, QWidget* parent);

    void setDrawing(Drawing* drawing) { drawing_ = drawing; }
    void setTextSource(TextSource* source) { textSource_ = source; }
    [[nodiscard]] TextSource* textSource() const { return textSource_; }
    // While on, Tab and Shift+Tab are keys for the program instead of moving the focus, and a
    // key's release is reported only when its press reached the grid while on: a press that
    // chose a menu item or closed a dialog elsewhere writes nothing with its release here.
    void setTakesEveryKey(bool on) {
        takesEveryKey_ = on;
        pressedHere_.clear();
    }
    [[nodiscard]] bool takesEveryKey() const { return takesEveryKey_; }
    // Both bring the image up to date first; a caller that may write into it takes the
    // non-const one.
    [[nodiscard]] QImage& image();
    [[nodiscard]] const QImage& image() const;
    // In device-independent pixels, without rendering anything. The image itself has the
    // widget's device pixel ratio, so that text is drawn at the screen's own resolution.
    [[nodiscard]] QSize canvasSize() const { return canvasSize_; }
    void bringUpToDate() const;
    // Keeps what fits; new areas are black.
    void resizeCanvas(int width, int height);
    // Wheel turns go to the slider, as they would to a focused track bar.
    void setWheelTarget(QWidget* target) { wheelTarget_ = target; }
    // Whether the last thing done on the grid was a press of Left, Right, Home or End without
    // Ctrl or Shift, after which a screen reader speaks the character the caret moved to.
    [[nodiscard]] bool lastKeyMovedByCharacter() const { return lastKeyMovedByCharacter_; }
    // What a screen reader is told of the cursor, in place of the grid's description while
    // there is anything to tell.
    void setCaretReading(const QString& reading) { caretReading_ = reading; }
    [[nodiscard]] const QString& caretReading() const { return caretReading_; }
    // The hex pane reports its pointer movements, key presses and the loss of the focus as its
    // own; its other events are the grid's.
    void setHexPane(bool on) { hexPane_ = on; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    SinkLink& link_;
    Drawing* drawing_ = nullptr;
    mutable QImage image_;  // rendered on demand, from const readers too
    QSize canvasSize_;
    QWidget* wheelTarget_ = nullptr;
    TextSource* textSource_ = nullptr;
    bool takesEveryKey_ = false;
    bool lastKeyMovedByCharacter_ = false;
    QString caretReading_;
    bool hexPane_ = false;
    // Keys pressed on the grid while it takes every key, each by its place on the keyboard
    // (pressedKey), so that two held keys of one code (both Shifts) are two presses.
    QSet<qint64> pressedHere_;
    // A sibling over the grid's edge, so that the image shown stays the image drawn.
    EdgeFrame* focusFrame_ = nullptr;
};

}  // namespace veldran
