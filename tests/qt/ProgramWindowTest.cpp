// The program itself on the real Qt widgets, offscreen: events reach its handlers, and the
// clipboard commands go through the system clipboard.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QTest>

#include "core/Markers.h"
#include "platform/qt/QtPlatform.h"
#include "shell/MenuTree.h"
#include "shell/frmMain.h"

namespace veldran {
namespace {

struct ProgramWindowTest : ::testing::Test {
    ProgramWindowTest() : form(platform, ProcessInfo{kProgramTitle, "/nonexistent", ""}) {
        form.Form_Load();
        platform.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(platform.mainWindowWidget()));
    }
    EditorState& s() { return form.state(); }
    QPoint cellCentre(std::int32_t index) const {
        const auto& st = form.state();
        return {(index % st.Cols) * st.CellWidth + st.CellWidth / 2,
                (index / st.Cols - st.TopRow) * st.CellHeight + st.CellHeight / 2};
    }

    QtPlatform platform;
    frmMain form;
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

TEST_F(ProgramWindowTest, ResizingTheWindowRelaysTheGrid) {
    const std::int32_t cols = s().Cols;
    QMainWindow* window = platform.mainWindowWidget();
    window->resize(window->width() + 10 * s().CellWidth, window->height());
    QTest::qWait(50);
    EXPECT_EQ(s().Cols, cols + 10);
    EXPECT_EQ(platform.statusBar().panelText(10), "0/" + std::to_string(cols + 10));
    EXPECT_EQ(platform.surfaceWidget()->width(), s().AreaWidth);
}

}  // namespace
}  // namespace veldran
