// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/GlyphPainter.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QImage>
#include <chrono>
#include <thread>
#include <vector>

namespace veldran {
namespace {

// Waits until the masks rendered ahead are in use, or the time is up.
bool awaitPrepared(GlyphPainter& painter) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!painter.preparedAhead()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

QImage rowImage(GlyphPainter& painter, std::u16string_view text) {
    QImage image(400, painter.lineHeight() + 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    std::vector<int> xs;
    for (std::size_t i = 0; i < text.size(); ++i) xs.push_back(static_cast<int>(i) * 12);
    painter.paintRow(image, 2, text, xs, QColor(Qt::white));
    return image;
}

// Once the masks rendered ahead are in, a row of every kind of character the grid shows needs
// no mask rendered on the window's thread, and comes out pixel for pixel as from a painter that
// renders each mask as it is first drawn; also after a change of font.
TEST(GlyphPainterTest, MasksRenderedAheadDrawAsThoseRenderedOnDemand) {
    const std::u16string row = u"ABC xyz 012 日本語 ｱｲｳ ・･ ? . 漢字の表示";
    QFont font(QStringLiteral("Noto Sans Mono CJK JP"));
    for (const int pixels : {16, 23}) {
        SCOPED_TRACE(pixels);
        font.setPixelSize(pixels);
        GlyphPainter ahead(QFont(QStringLiteral("Noto Sans Mono CJK JP")));
        ahead.setFont(font);  // what was being rendered for the old font is dropped
        GlyphPainter onDemand(font, /*prepareAhead=*/false);
        ASSERT_TRUE(awaitPrepared(ahead));
        EXPECT_EQ(rowImage(ahead, row), rowImage(onDemand, row));
        EXPECT_EQ(ahead.masksRenderedOnDemand(), 0u);
        EXPECT_GT(onDemand.masksRenderedOnDemand(), 10u);
        EXPECT_FALSE(onDemand.preparedAhead());
    }
}

}  // namespace
}  // namespace veldran
