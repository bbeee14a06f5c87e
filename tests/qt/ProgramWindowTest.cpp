// SPDX-License-Identifier: GPL-3.0-or-later

// The program itself on the real Qt widgets, offscreen: events reach its handlers, and the
// clipboard commands go through the system clipboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QIntValidator>
#include <QLineEdit>
#include <QMainWindow>
#include <QScreen>
#include <QTest>
#include <cmath>

#include "core/DataChange.h"
#include "core/Markers.h"
#include "files/FileLoading.h"
#include "qt/NextDialog.h"
#include "qt/ProgramFixture.h"
#include "qt/QtPlatform.h"
#include "settings/SettingsFile.h"
#include "shell/MenuTree.h"

namespace veldran {
namespace {

struct ProgramWindowTest : test::ProgramFixture {
    void SetUp() override {
        start();
        ASSERT_NO_FATAL_FAILURE(showWindow());
    }
};

TEST_F(ProgramWindowTest, PointerAndClicksReachTheHandlers) {
    s().DataBuffer[5] = 0x34;
    s().DataBuffer[6] = 0x12;
    QWidget* surface = platform.surfaceWidget();
    QTest::mouseMove(surface, cellCentre(5));
    QTest::qWait(20);
    EXPECT_EQ(platform.statusBar().panelText(9), "5");  // read back from the panel's label
    EXPECT_EQ(platform.statusBar().panelText(11), "&H34");
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, cellCentre(5));
    EXPECT_TRUE(s().Markers[0].Active);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 5);
    QTest::mouseMove(surface, cellCentre(9));
    QTest::mouseClick(surface, Qt::LeftButton, Qt::ShiftModifier, cellCentre(9));
    EXPECT_TRUE(s().Markers[1].Active);
    EXPECT_EQ(markerIndex(s(), s().Markers[1]), 9);
    QTest::mouseDClick(surface, Qt::LeftButton, Qt::NoModifier, cellCentre(9));
    EXPECT_FALSE(s().Markers[0].Active);
    EXPECT_FALSE(s().Markers[1].Active);
}

TEST_F(ProgramWindowTest, CopyAndPasteGoThroughTheSystemClipboard) {
    const std::uint8_t bytes[] = {0x41, 0x82, 0xA0, 0x42};  // A あ B
    for (int i = 0; i < 4; ++i) s().DataBuffer[10 + i] = bytes[i];
    placeMatch(s(), 10, 4);
    form.menuClick(MenuId::Edit, edit_item::kCopyClipboard);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("AあB"));
    EXPECT_FALSE(s().Markers[1].Active);

    QGuiApplication::clipboard()->setText(QString::fromUtf8("日本"));
    placeMatch(s(), 40, 1);
    form.menuClick(MenuId::Edit, edit_item::kPasteClipboard);
    const std::uint8_t expected[] = {0x93, 0xFA, 0x96, 0x7B};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s().DataBuffer[40 + i], expected[i]) << i;
}

TEST_F(ProgramWindowTest, RedoAnswersCtrlYAndCtrlShiftZUnlessKeysAreWrittenAsBytes) {
    QWidget* surface = platform.surfaceWidget();
    // More to redo than the test takes: an empty journal would stop it at a message box.
    for (std::int64_t i = 0; i < 5; ++i) DataChange(s(), 20 + i, 0x41);
    for (int i = 0; i < 5; ++i) form.menuClick(MenuId::Edit, edit_item::kUndo);
    ASSERT_EQ(s().RedoStack.Top(), 4);
    surface->setFocus();
    QTest::keyClick(surface, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(surface, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(s().RedoStack.Top(), 2);
    EXPECT_EQ(s().DataBuffer[20], 0x41);
    EXPECT_EQ(s().DataBuffer[21], 0x41);

    // Direct input on: Ctrl+Y is a key written at the cursor; Ctrl+R still redoes.
    form.menuClick(MenuId::Option, option_item::kDirectInput);
    placeMatch(s(), 40, 1);
    QTest::keyClick(surface, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(s().DataBuffer[40], 0x59);
    EXPECT_EQ(s().RedoStack.Top(), 2);
    QTest::keyClick(surface, Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(s().RedoStack.Top(), 1);
    EXPECT_EQ(s().DataBuffer[22], 0x41);
}

TEST_F(ProgramWindowTest, ResizingTheWindowRelaysTheGrid) {
    const std::int32_t cols = s().Cols;
    QMainWindow* window = platform.mainWindowWidget();
    window->resize(window->width() + 10 * s().CellWidth, window->height());
    QTest::qWait(50);
    EXPECT_EQ(s().Cols, cols + 10);
    EXPECT_EQ(platform.statusBar().panelText(10), "0/" + std::to_string(cols + 10));
    EXPECT_EQ(platform.surfaceWidget()->width(), s().AreaWidth);
}

// The font command with the real font dialog: the family picked and the size typed are what the
// grid takes, and the pointer readout finds the cells where the font measures them.
TEST_F(ProgramWindowTest, TheFontDialogsSizeIsTheGridsAndThePointerReadsItsCells) {
    struct Case {
        const char* family;
        int points;
    };
    for (const Case c : {Case{"Noto Sans Mono CJK JP", 10}, Case{"Noto Sans Mono CJK JP", 11},
                         Case{"Noto Sans Mono CJK JP", 14}, Case{"Noto Sans Mono CJK JP", 16},
                         Case{"DejaVu Sans Mono", 11}}) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.points << " pt");
        const QString family = QString::fromUtf8(c.family);
        test::answerNextDialog([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFontDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentFont(QFont(family));
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                if (!qobject_cast<const QIntValidator*>(edit->validator())) continue;
                edit->selectAll();
                QTest::keyClicks(edit, QString::number(c.points));
            }
            dialog->accept();
        });
        form.menuClick(MenuId::Edit, edit_item::kFont);
        ASSERT_EQ(platform.surface().font().family, c.family);
        ASSERT_EQ(platform.surface().font().pointSize, c.points);
        const QFontMetricsF metrics(QFont(family, c.points));
        const int cell = static_cast<int>(std::nearbyint(metrics.horizontalAdvance(' ')));
        EXPECT_EQ(s().CellWidth, cell);
        EXPECT_EQ(s().CellHeight, static_cast<int>(std::nearbyint(metrics.height())));
        EXPECT_EQ(s().Cols, s().AreaWidth / cell);

        // Row 1, the last pixel of column 2 and the first of column 3.
        const int y = s().CellHeight + s().CellHeight / 2;
        QWidget* surface = platform.surfaceWidget();
        QTest::mouseMove(surface, QPoint(3 * cell - 1, y));
        QTest::qWait(10);
        EXPECT_EQ(platform.statusBar().panelText(9),
                  QString::number(s().Cols + 2, 16).toUpper().toStdString());
        QTest::mouseMove(surface, QPoint(3 * cell, y));
        QTest::qWait(10);
        EXPECT_EQ(platform.statusBar().panelText(9),
                  QString::number(s().Cols + 3, 16).toUpper().toStdString());
    }
}

// A bytes-per-row setting far wider than the screen, loaded with the real window at start-up
// (hidden) and again once it shows: the window stops at the screen's edge, and so do the grid
// and the image behind it.
class ProgramWindowWidth : public test::ProgramFixture,
                           public ::testing::WithParamInterface<const char*> {
protected:
    ProgramWindowWidth() : ProgramFixture({.commandLineFile = "a.bin"}) {}
};

TEST_P(ProgramWindowWidth, ASettingWiderThanTheScreenStopsAtItsEdge) {
    dir.write(kIniFileName, std::string("[Expressions]\nbin=") + GetParam() + "\n");
    const std::string file = dir.write("a.bin", std::string(600, '-'));
    QMainWindow* window = platform.mainWindowWidget();
    const int available = window->screen()->availableGeometry().width();
    start();
    EXPECT_EQ(window->frameGeometry().width(), available);
    EXPECT_LE(platform.surface().width(), available);

    ASSERT_NO_FATAL_FAILURE(showWindow());
    fLoad(s(), platform, file);
    EXPECT_EQ(window->frameGeometry().width(), available) << "with the frame it now has";
    EXPECT_LE(platform.surface().width(), available);
    EXPECT_LE(s().Cols * s().CellWidth, platform.surface().width());
}

INSTANTIATE_TEST_SUITE_P(BytesPerRow, ProgramWindowWidth,
                         ::testing::Values("100000", "1000000000"));

}  // namespace
}  // namespace veldran
