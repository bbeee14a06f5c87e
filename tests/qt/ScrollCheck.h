// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What the scrolling tests compare a frame with: the same frame rendered from black.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qt/ProgramFixture.h"
#include "qt/QtPlatform.h"
#include "qt/QtSurface.h"
#include "qt/SinkLink.h"
#include "qt/SurfaceWidget.h"
#include "shell/MenuTree.h"

namespace veldran {

// A surface that renders every frame from black: reading its image for writing forgets what
// it holds, so the next rendering cannot start from it.
class FullRedraw {
public:
    explicit FullRedraw(const FontStyle& font) : widget_(link_, nullptr), surface_(widget_, font) {}

    Surface& surface() { return surface_; }
    QImage& image() {
        QImage& image = widget_.image();
        EXPECT_FALSE(surface_.lastRender().incremental);
        return image;
    }

private:
    SinkLink link_;
    SurfaceWidget widget_;
    QtSurface surface_;
};

// Every call to both surfaces; what is measured comes from the first.
class MirroredSurface final : public Surface {
public:
    MirroredSurface(Surface& tested, Surface& reference) : tested_(tested), reference_(reference) {}

    void clear() override {
        tested_.clear();
        reference_.clear();
    }
    void printRow(int y, std::u16string_view text, std::span<const int> xs) override {
        tested_.printRow(y, text, xs);
        reference_.printRow(y, text, xs);
    }
    void drawLine(int x1, int y1, int x2, int y2, Colour colour) override {
        tested_.drawLine(x1, y1, x2, y2, colour);
        reference_.drawLine(x1, y1, x2, y2, colour);
    }
    void drawBox(int x1, int y1, int x2, int y2, Colour colour) override {
        tested_.drawBox(x1, y1, x2, y2, colour);
        reference_.drawBox(x1, y1, x2, y2, colour);
    }
    [[nodiscard]] double textWidth(std::u16string_view text) const override {
        return tested_.textWidth(text);
    }
    [[nodiscard]] double textHeight(std::u16string_view text) const override {
        return tested_.textHeight(text);
    }
    [[nodiscard]] FontStyle font() const override { return tested_.font(); }
    void setFont(const FontStyle& font) override {
        tested_.setFont(font);
        reference_.setFont(font);
    }
    void setSize(int width, int height) override {
        tested_.setSize(width, height);
        reference_.setSize(width, height);
    }
    void setLeft(int x) override { tested_.setLeft(x); }
    [[nodiscard]] int width() const override { return tested_.width(); }
    [[nodiscard]] int height() const override { return tested_.height(); }
    void setTextMarks(const TextMarks& marks) override {
        tested_.setTextMarks(marks);
        reference_.setTextMarks(marks);
    }
    void setTakesEveryKey(bool on) override { tested_.setTakesEveryKey(on); }

private:
    Surface& tested_;
    Surface& reference_;
};

// The first difference between two images, or nothing when they are equal.
inline std::string firstDifference(const QImage& got, const QImage& want, int bandHeight) {
    if (got.size() != want.size() || got.format() != want.format()) return "sizes differ";
    for (int y = 0; y < got.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(got.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(want.constScanLine(y));
        for (int x = 0; x < got.width(); ++x) {
            if (a[x] != b[x])
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " (row " +
                       std::to_string(y / bandHeight) + ")";
        }
    }
    return {};
}

}  // namespace veldran
