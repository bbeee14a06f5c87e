#pragma once

#include <QImage>
#include <QWidget>

namespace veldran {

class SinkLink;

// The drawing area "bgWork": it shows an image the program draws into, so what was drawn
// survives covering and uncovering without the program being asked to draw again.
class SurfaceWidget final : public QWidget {
public:
    SurfaceWidget(SinkLink& link, QWidget* parent);

    [[nodiscard]] QImage& image() { return image_; }
    [[nodiscard]] const QImage& image() const { return image_; }
    // Keeps what fits; new areas are black.
    void resizeCanvas(int width, int height);
    // Wheel turns go to the slider, as they would to a focused track bar.
    void setWheelTarget(QWidget* target) { wheelTarget_ = target; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    SinkLink& link_;
    QImage image_;
    QWidget* wheelTarget_ = nullptr;
};

}  // namespace veldran
