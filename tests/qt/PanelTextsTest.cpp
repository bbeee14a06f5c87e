// SPDX-License-Identifier: GPL-3.0-or-later

// Every text the program writes into a status panel, on the real bar after the program's own
// set-up: shown whole at the panel's own width, or, where its length has no bound, with the
// whole of it in the panel's tool tip.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qt/ProgramFixture.h"
#include "qt/QtPlatform.h"
#include "qt/QtStatusBar.h"
#include "shell/MenuTree.h"
#include "status/StatusPanels.h"

namespace veldran {
namespace {

// The panels' widths in twips. Panel 1's is where it starts; the others' are fixed.
constexpr double kPanelTwips[StatusBar::kPanelCount] = {2025, 500, 500, 500, 500, 1200,
                                                        800,  500, 600, 600, 600, 500};

struct Shown {
    int panel;
    const char* text;
};

// Texts of a bounded length, each at its panel's own width.
const Shown kWhole[] = {
    {1, "For Information"},
    {1, "Value:+5"},
    {1, "Value:-5"},
    {1, "Value:unchanged"},
    {1, "Value:+547608330240"},  // longer than any total can get
    {1, "Value:-547608330240"},
    {1, "Loading File... 0/1234567"},
    {1, "Loading File... Done"},
    {1, "Saving File..."},
    {1, "Saving File... Done"},
    {2, "CAPS"},
    {3, "NUM"},
    {4, "INS"},
    {5, "SCRL"},
    {6, "0:00"},
    {6, "23:59"},
    {7, "2026/12/31"},
    {8, "KANA"},
    {9, "cValue"},
    {9, "0"},
    {9, "7FFFFFFE"},  // the last byte of the largest file
    {10, "Pos"},
    {10, "0/32"},
    {10, "0/135"},
    {10, "99999/16"},
};

// Texts whose length has no useful bound: they may be cut, but never silently.
const Shown kUnbounded[] = {
    {1, "Loading File... 123456/2147483646"},
    {10, "0/1234567"},
    {10, "134217727/16"},
};

struct DigitStep {
    int digits;
    int hexWidth;  // 0: the panels' own widths
    int decimalWidth;
};

// The readout's byte count as the Settings menu cycles it, from the one at start-up.
const DigitStep kDigitSteps[] = {{1, 0, 0}, {2, 44, 44}, {3, 55, 55}, {4, 66, 66}, {1, 33, 33}};

// What a readout of up to `digits` bytes writes at most.
std::vector<Shown> readoutTexts(int digits) {
    std::vector<Shown> texts = {{11, "?"}, {11, "&H0"}, {12, "0"}};
    static const char* const hex[] = {"&HFF", "&HFFFF", "&HFFFFFF", "&HFFFFFFFF"};
    static const char* const decimal[] = {"255", "65535", "16777215", "4294967295"};
    for (int k = 0; k < digits; ++k) {
        texts.push_back({11, hex[k]});
        texts.push_back({12, decimal[k]});
    }
    return texts;
}

[[nodiscard]] bool fits(const QLabel& label) {
    return QFontMetrics(label.font()).horizontalAdvance(label.text()) <=
           label.contentsRect().width();
}

class PanelTexts : public test::ProgramFixture {
protected:
    void SetUp() override {
        start();
        for (int item = option_item::kCapsLock; item <= option_item::kKana; ++item)
            form.menuClick(MenuId::Option, item);
        ASSERT_NO_FATAL_FAILURE(showWindow());
        setFirstPanelWidth(ownFirstWidth());
    }

    [[nodiscard]] QLabel& label(int panel) { return *platform.statusPanels().label(panel); }
    [[nodiscard]] int ownWidth(int panel) {
        return twipsToPixels(kPanelTwips[panel - 1], platform.window());
    }
    [[nodiscard]] int ownFirstWidth() { return ownWidth(1); }

    // Panels past the row's right edge are cut off, so the row must first hold them all.
    void setFirstPanelWidth(int width) {
        QMainWindow* window = platform.mainWindowWidget();
        const QWidget& row = *label(1).parentWidget();
        const int overflow = std::max(0, label(12).geometry().right() + 1 - row.width());
        window->resize(window->width() + overflow + width - label(1).width(), window->height());
        ASSERT_TRUE(QTest::qWaitFor([&] { return label(1).width() == width; }, 2000))
            << "panel 1 is " << label(1).width() << " px";
    }

    void show(const Shown& s) {
        platform.statusBar().setPanelText(s.panel, s.text);
        ASSERT_EQ(platform.statusBar().panelText(s.panel), s.text);
    }

    void expectWhole(const Shown& s) {
        show(s);
        const QLabel& l = label(s.panel);
        EXPECT_TRUE(fits(l)) << QFontMetrics(l.font()).horizontalAdvance(l.text()) << " px in "
                             << l.contentsRect().width();
        EXPECT_TRUE(l.toolTip().isEmpty() || l.toolTip() == l.text()) << l.toolTip().toStdString();
    }

    void expectReadable(const Shown& s) {
        show(s);
        const QLabel& l = label(s.panel);
        if (!fits(l)) {
            EXPECT_EQ(l.toolTip(), l.text());
        }
    }

    void clickDigits() { form.menuClick(MenuId::Option, option_item::kDigits); }
};

TEST_F(PanelTexts, BoundedTextsShowWholeAtThePanelsOwnWidths) {
    for (const Shown& s : kWhole) {
        SCOPED_TRACE(std::to_string(s.panel) + " " + s.text);
        ASSERT_EQ(label(s.panel).width(), ownWidth(s.panel));
        expectWhole(s);
    }
}

TEST_F(PanelTexts, TheClockPanelsShowTheirOwnTextsWhole) {
    for (const int panel : {6, 7}) {
        SCOPED_TRACE(panel);
        const QLabel& l = label(panel);
        ASSERT_FALSE(l.text().isEmpty());
        EXPECT_TRUE(fits(l)) << l.text().toStdString();
        EXPECT_TRUE(l.toolTip().isEmpty());
    }
}

TEST_F(PanelTexts, ReadoutTextsShowWholeAtEachByteCount) {
    for (const DigitStep& step : kDigitSteps) {
        SCOPED_TRACE("digits " + std::to_string(step.digits));
        if (&step != &kDigitSteps[0]) clickDigits();
        QApplication::processEvents();
        ASSERT_EQ(form.state().DisplayDigits, step.digits);
        ASSERT_EQ(label(11).width(), step.hexWidth ? step.hexWidth : ownWidth(11));
        ASSERT_EQ(label(12).width(), step.decimalWidth ? step.decimalWidth : ownWidth(12));
        for (const Shown& s : readoutTexts(step.digits)) {
            SCOPED_TRACE(s.text);
            expectWhole(s);
        }
    }
}

TEST_F(PanelTexts, UnboundedTextsCarryTheWholeTextInTheToolTipWhenCut) {
    for (const Shown& s : kUnbounded) {
        SCOPED_TRACE(std::to_string(s.panel) + " " + s.text);
        expectReadable(s);
    }
    // Panels 11 and 12 keep a four-byte readout when the count goes back to one.
    for (int i = 0; i < 3; ++i) clickDigits();
    for (const Shown& s : readoutTexts(4)) expectReadable(s);
    clickDigits();
    QApplication::processEvents();
    ASSERT_EQ(label(11).width(), 33);
    for (const char* text : {"&HFFFFFFFF", "&HFFFF"}) expectReadable({11, text});
    for (const char* text : {"4294967295", "16777215"}) expectReadable({12, text});
}

TEST_F(PanelTexts, TheToolTipFollowsTheTextAndTheWidth) {
    show({1, "Loading File... 123456/2147483646"});
    ASSERT_FALSE(fits(label(1)));
    EXPECT_EQ(label(1).toolTip(), QStringLiteral("Loading File... 123456/2147483646"));
    show({1, "Loading File... Done"});
    EXPECT_TRUE(label(1).toolTip().isEmpty()) << "a shorter text";

    for (int i = 0; i < 3; ++i) clickDigits();
    show({11, "&HFFFFFFFF"});
    EXPECT_TRUE(label(11).toolTip().isEmpty());
    clickDigits();
    ASSERT_FALSE(fits(label(11)));
    EXPECT_EQ(label(11).toolTip(), QStringLiteral("&HFFFFFFFF")) << "the panel made narrower";
    for (int i = 0; i < 3; ++i) clickDigits();
    EXPECT_TRUE(label(11).toolTip().isEmpty()) << "and wider again";
}

// Per column of `area`, how far its pixels lie from the background colour (the commonest one),
// each by its farthest channel.
std::vector<int> inkPerColumn(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count <= most) continue;
        background = colour;
        most = count;
    }
    std::vector<int> ink;
    for (int x = area.left(); x <= area.right(); ++x) {
        int column = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb p = image.pixel(x, y);
            column += std::max({std::abs(qRed(p) - qRed(background)),
                                std::abs(qGreen(p) - qGreen(background)),
                                std::abs(qBlue(p) - qBlue(background))});
        }
        ink.push_back(column);
    }
    return ink;
}

struct Extent {
    int first;
    int last;
};

std::optional<Extent> extentOf(const std::vector<int>& ink) {
    constexpr int kFaint = 40;
    std::optional<Extent> extent;
    for (int x = 0; x < static_cast<int>(ink.size()); ++x) {
        if (ink[x] < kFaint) continue;
        if (!extent) extent = Extent{x, x};
        extent->last = x;
    }
    return extent;
}

// The panel's text as a label with room to spare draws it.
std::vector<int> inkWithRoom(const QLabel& panel) {
    QLabel free;
    free.setFont(panel.font());
    free.setEnabled(panel.isEnabled());
    free.setText(panel.text());
    free.resize(QFontMetrics(panel.font()).horizontalAdvance(panel.text()) + 40, panel.height());
    const QImage image = free.grab().toImage();
    return inkPerColumn(image, image.rect());
}

// Inside the panel's frame, if it has one.
std::vector<int> inkInPanel(const QLabel& panel) {
    const QImage image = panel.window()->grab().toImage();
    const QRect inside = panel.contentsRect();
    return inkPerColumn(image, QRect(panel.mapTo(panel.window(), inside.topLeft()), inside.size()));
}

TEST_F(PanelTexts, TheLastCharacterOfATightTextIsInkedInsideThePanel) {
    for (int i = 0; i < 3; ++i) clickDigits();
    setFirstPanelWidth(ownFirstWidth());
    const Shown tight[] = {
        {1, "Loading File... Done"}, {8, "KANA"},        {9, "7FFFFFFE"}, {10, "99999/16"},
        {11, "&HFFFFFFFF"},          {12, "4294967295"},
    };
    for (const Shown& s : tight) show(s);
    std::vector<const QLabel*> panels;
    for (const Shown& s : tight) panels.push_back(&label(s.panel));
    panels.push_back(&label(7));  // the clock's own date

    for (const QLabel* panel : panels) {
        SCOPED_TRACE(panel->text().toStdString());
        const auto whole = extentOf(inkWithRoom(*panel));
        const auto shown = extentOf(inkInPanel(*panel));
        ASSERT_TRUE(whole.has_value());
        ASSERT_TRUE(shown.has_value());
        EXPECT_GE(shown->last - shown->first, whole->last - whole->first)
            << "ink ends " << whole->last - whole->first - (shown->last - shown->first)
            << " px short";
    }
}

TEST_F(PanelTexts, ACutTextFadesOutAtTheEdge) {
    show({10, "888888888/88"});
    const QLabel& panel = label(10);
    ASSERT_FALSE(fits(panel));
    const std::vector<int> whole = inkWithRoom(panel);
    const std::vector<int> shown = inkInPanel(panel);
    ASSERT_TRUE(extentOf(whole) && extentOf(shown));
    const int offset = extentOf(whole)->first - extentOf(shown)->first;
    const int cell = QFontMetrics(panel.font()).horizontalAdvance(QChar(u'8'));
    const int width = static_cast<int>(shown.size());

    auto inkOver = [&](const std::vector<int>& ink, int from, int to, int shift) {
        int sum = 0;
        for (int x = from; x < to; ++x) sum += ink[x + shift];
        return sum;
    };
    const int lastShown = inkOver(shown, width - cell, width, 0);
    const int lastWhole = inkOver(whole, width - cell, width, offset);
    const int beforeShown = inkOver(shown, width - 3 * cell, width - 2 * cell, 0);
    const int beforeWhole = inkOver(whole, width - 3 * cell, width - 2 * cell, offset);
    EXPECT_LT(lastShown * 3, lastWhole * 2) << "the last cell fades";
    EXPECT_EQ(beforeShown, beforeWhole) << "the cells before it do not";
}

}  // namespace
}  // namespace veldran
