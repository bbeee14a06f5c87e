// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QRegularExpression>
#include <QSlider>
#include <QStatusBar>
#include <QTime>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include "qt/PlatformFixture.h"
#include "qt/QtStatusBar.h"

namespace veldran::test {
namespace {

class StatusBarPanels : public PlatformFixture {
protected:
    StatusBar& bar() { return platform->statusBar(); }
    QLabel* label(int panel) { return platform->statusPanels().label(panel); }

    void fillPanels(int otherWidth) {
        for (int p = 1; p <= StatusBar::kPanelCount; ++p) {
            bar().setPanelText(p, "p" + std::to_string(p));
            if (p > 1) bar().setPanelWidth(p, otherWidth);
        }
    }
};

TEST_F(StatusBarPanels, TwelveLabelsInPanelOrderWithTheirTextsWidthsAndVisibility) {
    fillPanels(30);
    bar().setPanelWidth(4, 45);
    bar().setPanelVisible(3, false);
    bar().setPanelText(2, "<b>x</b> & y");
    showWindow();

    const auto labels = platform->statusBarWidget()->findChildren<QLabel*>();
    EXPECT_EQ(labels.size(), StatusBar::kPanelCount);
    int previousRight = -1;
    for (int p = 1; p <= StatusBar::kPanelCount; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(bar().isPanelVisible(p), p != 3);
        EXPECT_EQ(label(p)->isVisible(), p != 3);
        if (p == 3) continue;
        const QRect r = label(p)->geometry();
        EXPECT_GT(r.left(), previousRight) << "left of the panel before it";
        previousRight = r.right();
        if (p > 1) {
            EXPECT_EQ(r.width(), p == 4 ? 45 : 30);
            EXPECT_EQ(bar().panelWidth(p), r.width());
        }
    }
    EXPECT_EQ(bar().panelText(2), "<b>x</b> & y");
    EXPECT_EQ(label(2)->text(), QStringLiteral("<b>x</b> & y"));
    EXPECT_EQ(label(2)->textFormat(), Qt::PlainText);
    EXPECT_EQ(bar().height(), platform->statusBarWidget()->height());
    EXPECT_GT(bar().height(), 0);
}

// A save gives the event loop no turn, so "Saving File..." must be on screen before it writes:
// the window painted at once shows the text written a moment before.
TEST_F(StatusBarPanels, PaintingAtOnceShowsTheTextJustWritten) {
    showWindow();
    bar().setPanelText(1, "For Information");
    QApplication::processEvents();
    const auto labels = platform->statusBarWidget()->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    QLabel* first = labels.front();
    ASSERT_EQ(first->text(), QStringLiteral("For Information"));
    bar().setPanelText(1, "Saving File...");
    EXPECT_NE(first->text(), QStringLiteral("Saving File..."));  // not before the next pass
    platform->window().paintNow();
    EXPECT_EQ(first->text(), QStringLiteral("Saving File..."));
}

TEST_F(StatusBarPanels, FirstPanelTakesWhatIsLeftButNeverLessThanSixty) {
    fillPanels(40);
    showWindow();
    QWidget* row = label(1)->parentWidget();

    // A long total fits the wide panel 1 and is cut in the narrowest, tool tip and all.
    const QString total = QStringLiteral("Value:+547608330240");
    bar().setPanelText(1, total.toStdString());
    for (int p = 5; p <= StatusBar::kPanelCount; ++p) bar().setPanelVisible(p, false);
    platform->mainWindowWidget()->resize(600, platform->mainWindowWidget()->height());
    QApplication::processEvents();
    EXPECT_GT(label(1)->width(), 60);
    EXPECT_TRUE(label(1)->toolTip().isEmpty());
    // Panel 1 fills the row: the last visible panel ends at the row's right edge.
    EXPECT_EQ(label(1)->x(), 0);
    EXPECT_EQ(label(4)->geometry().right(), row->width() - 1);
    EXPECT_EQ(bar().panelWidth(1), label(1)->width());

    for (int p = 5; p <= StatusBar::kPanelCount; ++p) bar().setPanelVisible(p, true);
    platform->mainWindowWidget()->resize(200, platform->mainWindowWidget()->height());
    QApplication::processEvents();
    EXPECT_LE(platform->window().clientWidth(), 200) << "the panels do not hold the window wide";
    EXPECT_EQ(label(1)->width(), 60);
    EXPECT_GT(label(12)->geometry().right(), row->width()) << "cut off at the right, not squeezed";
    for (int p = 2; p <= StatusBar::kPanelCount; ++p) EXPECT_EQ(label(p)->width(), 40) << p;
    EXPECT_EQ(label(1)->toolTip(), total);

    platform->mainWindowWidget()->resize(900, platform->mainWindowWidget()->height());
    QApplication::processEvents();
    EXPECT_TRUE(label(1)->toolTip().isEmpty());
}

TEST_F(StatusBarPanels, LockPanelsAreGreyedWhileOffAndInsertTogglesWithTheKey) {
    const PanelKind kinds[] = {PanelKind::CapsLock, PanelKind::NumLock, PanelKind::ScrollLock,
                               PanelKind::KanaLock, PanelKind::Insert};
    const char* texts[] = {"CAPS", "NUM", "SCRL", "KANA", "INS"};
    for (int i = 0; i < 5; ++i) {
        bar().setPanelKind(i + 2, kinds[i]);
        bar().setPanelText(i + 2, texts[i]);
    }
    showWindow();
    // Offscreen there is no X server to ask, so every lock reads as off.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(bar().panelText(i + 2), texts[i]);
        EXPECT_FALSE(label(i + 2)->isEnabled());
    }
    QWindow* window = platform->mainWindowWidget()->windowHandle();
    QTest::keyClick(window, Qt::Key_Insert);
    EXPECT_TRUE(label(6)->isEnabled());
    EXPECT_TRUE(platform->statusPanels().insertOn());
    QTest::keyClick(window, Qt::Key_Insert);
    EXPECT_FALSE(label(6)->isEnabled());
    QTest::keyClick(window, Qt::Key_A);
    EXPECT_FALSE(label(6)->isEnabled());

    bar().setPanelKind(6, PanelKind::Text);
    EXPECT_TRUE(label(6)->isEnabled());
}

TEST_F(StatusBarPanels, TimeAndDatePanelsShowTheClock) {
    bar().setPanelKind(11, PanelKind::Time);
    bar().setPanelKind(12, PanelKind::Date);
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9]|1[0-9]|2[0-3]):[0-5][0-9]$"))
                    .match(QString::fromStdString(bar().panelText(11)))
                    .hasMatch())
        << bar().panelText(11);
    EXPECT_EQ(QString::fromStdString(bar().panelText(12)), date);

    // With no clock panel shown nothing wakes the program for the clock.
    QtStatusBar& panels = platform->statusPanels();
    bar().setPanelVisible(11, false);
    bar().setPanelVisible(12, false);
    EXPECT_EQ(panels.clockWakeInMs(), -1);
    // Shown, the panel gets the time at once and the clock one wakeup, at the next minute.
    bar().setPanelText(11, "stale");
    bar().setPanelVisible(11, true);
    EXPECT_NE(bar().panelText(11), "stale");
    const int wake = panels.clockWakeInMs();
    const int untilMinute = 60000 - QTime::currentTime().msecsSinceStartOfDay() % 60000;
    EXPECT_GT(wake, 0);
    EXPECT_LE(wake, 60000 + 100);
    // Within a little of the minute's boundary, also where the test itself crossed one.
    EXPECT_LE(std::min(std::abs(wake - untilMinute), 60000 - std::abs(wake - untilMinute)), 200)
        << wake << " ms against " << untilMinute << " ms to the minute";
    bar().setPanelVisible(11, false);
    EXPECT_EQ(panels.clockWakeInMs(), -1);
}

std::set<QString> accessibleNames(QAccessibleInterface* node, int depth = 0) {
    std::set<QString> names;
    if (node == nullptr || depth > 12) return names;
    names.insert(node->text(QAccessible::Name));
    for (int i = 0; i < node->childCount(); ++i)
        names.merge(accessibleNames(node->child(i), depth + 1));
    return names;
}

TEST_F(StatusBarPanels, AccessibleNamesAndDescriptionsAndPanelsReadAsTheirText) {
    bar().setPanelText(1, "ready");
    bar().setPanelText(7, "0x0010");
    showWindow();
    struct Named {
        QWidget* widget;
        const char* objectName;
        QString name;
        QString description;
    };
    const Named named[] = {
        {platform->surfaceWidget(), "bgWork", QStringLiteral("データ"),
         QStringLiteral("データ表示領域")},
        {platform->sliderWidget(), "Vscroll", QStringLiteral("スクロール"),
         QStringLiteral("表示位置")},
        {platform->statusBarWidget(), "sBar", QStringLiteral("ステータス"),
         QStringLiteral("ステータスバー")},
    };
    for (const Named& n : named) {
        SCOPED_TRACE(n.objectName);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(n.widget);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->text(QAccessible::Name), n.name);
        EXPECT_EQ(node->text(QAccessible::Description), n.description);
        EXPECT_EQ(n.widget->objectName(), QLatin1String(n.objectName));
    }
    // Each panel reads as its whole text, cut or not; a description says what a bare number
    // is, and changes without changing the name.
    bar().setPanelText(10, "134217727/16");
    for (const char* said : {"位置（16進）", "別の位置（10進）"}) {
        bar().setPanelDescription(9, said);
        for (int p = 1; p <= StatusBar::kPanelCount; ++p) {
            SCOPED_TRACE(p);
            EXPECT_TRUE(label(p)->accessibleName().isEmpty());
            QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(label(p));
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->text(QAccessible::Name), label(p)->text());
            if (p == 9) {
                EXPECT_EQ(panel->text(QAccessible::Description), QString::fromUtf8(said));
            }
        }
    }
    EXPECT_EQ(QString::fromStdString(bar().panelText(7)), QStringLiteral("0x0010"));

    // Reachable from the window, as a screen reader walks it.
    const std::set<QString> names =
        accessibleNames(QAccessible::queryAccessibleInterface(platform->mainWindowWidget()));
    for (const char* expected : {"データ", "スクロール", "ステータス", "ready", "0x0010"})
        EXPECT_TRUE(names.count(QString::fromUtf8(expected))) << expected;
}

}  // namespace
}  // namespace veldran::test
