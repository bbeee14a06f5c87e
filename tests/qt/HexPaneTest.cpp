// SPDX-License-Identifier: GPL-3.0-or-later

// The hex view and the data inspector in the program's own window, offscreen: the panes placed
// side by side, the window as it was once the view is off again, the keys and the pointer over
// the hex pane, Tab between the panes, what a screen reader reads in the hex pane, and the
// inspector's dock.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>
#include <functional>
#include <string>
#include <vector>

#include "core/Markers.h"
#include "qt/GridTextCheck.h"
#include "qt/Listening.h"
#include "qt/ProgramFixture.h"
#include "qt/QtByteReadings.h"
#include "qt/SurfaceWidget.h"
#include "settings/MenuItems.h"
#include "view/HexView.h"

namespace veldran::test {
namespace {

// An ELF header and text after it.
std::string sampleBytes() {
    std::string bytes =
        "\x7F"
        "ELF\x02\x01\x01";
    bytes.resize(64, '\0');
    while (bytes.size() < 3000) bytes += "abcdefghijklmnopqrstuvwxyz";
    return bytes;
}

class HexPane : public ProgramFixture {
protected:
    void SetUp() override {
        start();
        ASSERT_NO_FATAL_FAILURE(showWindow(/*active=*/true));
        platform.mainWindowWidget()->resize(900, 500);
        QApplication::processEvents();
        loadWhole("sample.bin", sampleBytes());
        grid = platform.surfaceWidget();
        hex = platform.hexPaneWidget();
    }
    void toggle(int item) { form.menuClick(MenuId::Option, item); }
    QImage window() {
        QApplication::processEvents();
        return platform.mainWindowWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    QWindow* handle() { return platform.mainWindowWidget()->windowHandle(); }
    // The middle of byte `index`'s pair, in the hex pane's pixels.
    QPoint pairCentre(std::int64_t index) {
        const HexRowLayout layout = hexLayoutOf(s());
        const std::int64_t col = index % s().Cols;
        return {static_cast<int>(layout.pairCell(col) * s().CellWidth + s().CellWidth),
                static_cast<int>((index / s().Cols - s().TopRow) * s().CellHeight +
                                 s().CellHeight / 2)};
    }
    void clickPair(std::int64_t index) {
        const QPointF at = pairCentre(index);
        QMouseEvent move(QEvent::MouseMove, at, hex->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(hex, &move);
        QTest::mouseClick(hex, Qt::LeftButton, Qt::NoModifier, pairCentre(index));
    }
    QAccessibleTextInterface* hexText() {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(hex);
        return node != nullptr ? node->textInterface() : nullptr;
    }

    QWidget* grid = nullptr;
    QWidget* hex = nullptr;
};

TEST_F(HexPane, ThePanesLieSideBySideAndTheWindowIsAsBeforeOnceTheViewIsOff) {
    form.surfaceMouseMove(0, 0, 30, 30);
    form.surfaceMouseDown(kButtonLeft, 0, 0, 0);
    const QImage before = window();
    EXPECT_FALSE(hex->isVisible());

    toggle(option_item::kHexView);
    ASSERT_TRUE(hex->isVisible());
    EXPECT_EQ(hex->geometry(), QRect(0, 0, gridLeft(s()), s().AreaHeight));
    EXPECT_EQ(grid->geometry(), QRect(gridLeft(s()), 0, gridWidth(s()), s().AreaHeight));
    // The address's cells hold ink, the blanks after it none, the first pair's ink again.
    const QImage& pane = static_cast<SurfaceWidget*>(hex)->image();
    const auto inked = [&](int firstCell, int cells) {
        const qreal ratio = pane.devicePixelRatio();
        for (int y = 0; y < static_cast<int>(s().CellHeight * ratio); ++y)
            for (int x = static_cast<int>(firstCell * s().CellWidth * ratio);
                 x < static_cast<int>((firstCell + cells) * s().CellWidth * ratio); ++x)
                if ((pane.pixel(x, y) & 0xFFFFFF) != 0) return true;
        return false;
    };
    const int digits = addressDigits(s().LastIndex());
    EXPECT_TRUE(inked(0, digits));
    EXPECT_FALSE(inked(digits, 2));
    EXPECT_TRUE(inked(digits + 2, 2));
    EXPECT_FALSE(inked(digits + 4, 1));

    toggle(option_item::kHexView);
    EXPECT_FALSE(hex->isVisible());
    const QImage after = window();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_TRUE(after == before) << "the window differs once the view is off again";

    toggle(option_item::kInspector);
    toggle(option_item::kInspector);
    EXPECT_TRUE(window() == before) << "the window differs once the inspector is closed";
}

TEST_F(HexPane, TypedHexOverwritesTheBytesAndTheWheelScrolls) {
    toggle(option_item::kHexView);
    clickPair(4);
    EXPECT_TRUE(hex->hasFocus());
    ASSERT_EQ(markerIndex(s(), s().Markers[0]), 4);
    QTest::keyClicks(hex, QStringLiteral("414"));
    QTest::keyClick(hex, Qt::Key_Backspace);  // the 4 held is dropped
    QTest::keyClicks(hex, QStringLiteral("4"));
    QTest::keyClick(hex, Qt::Key_2);
    EXPECT_EQ(s().DataBuffer[4], 0x41);
    EXPECT_EQ(s().DataBuffer[5], 0x42);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 6);

    const int value = platform.sliderWidget()->value();
    QWheelEvent wheel(QPointF(10, 10), hex->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(hex, &wheel);
    EXPECT_GT(platform.sliderWidget()->value(), value);
}

TEST_F(HexPane, TabGoesFromTheGridToTheHexPaneAndOnToTheSlider) {
    grid->setFocus();
    QTest::keyClick(handle(), Qt::Key_Tab);
    EXPECT_TRUE(platform.sliderWidget()->hasFocus()) << "no hex pane while the view is off";
    QTest::keyClick(handle(), Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());

    toggle(option_item::kHexView);
    QTest::keyClick(handle(), Qt::Key_Tab);
    EXPECT_TRUE(hex->hasFocus());
    QTest::keyClick(handle(), Qt::Key_Tab);
    EXPECT_TRUE(platform.sliderWidget()->hasFocus());
    QTest::keyClick(handle(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(hex->hasFocus());
    // The view switched off with the keys in the hex pane: the grid takes them.
    toggle(option_item::kHexView);
    EXPECT_TRUE(grid->hasFocus());

    // The inspector's table is one stop, left by the next Tab; the arrows move within it.
    toggle(option_item::kInspector);
    QTableWidget* table = platform.inspectorPanel().table();
    ASSERT_NE(table, nullptr);
    QTest::keyClick(handle(), Qt::Key_Tab);
    ASSERT_TRUE(platform.sliderWidget()->hasFocus());
    QTest::keyClick(handle(), Qt::Key_Tab);
    ASSERT_TRUE(table->hasFocus());
    QTest::keyClick(handle(), Qt::Key_Down);
    EXPECT_EQ(table->currentRow(), 1);
    QTest::keyClick(handle(), Qt::Key_Tab);
    EXPECT_TRUE(grid->hasFocus());
}

TEST_F(HexPane, AScreenReaderReadsTheAddressesAndPairsWithTheCaretOnThePair) {
    toggle(option_item::kHexView);
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(hex);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("16進表示"));
    EXPECT_EQ(node->role(), QAccessible::EditableText);
    ASSERT_NE(hexText(), nullptr);
    QAccessibleTextInterface& text = *hexText();
    const QString all = text.text(0, -1);
    const QString first = all.left(all.indexOf(u'\n'));
    const int digits = addressDigits(s().LastIndex());
    EXPECT_TRUE(first.startsWith(QString(digits, u'0') + QStringLiteral("  7F 45 4C 46 02")))
        << first.toStdString();
    EXPECT_EQ(text.cursorPosition(), -1);

    clickPair(s().Cols + 1);
    const int line = static_cast<int>(first.size()) + 1;
    const int pair1 = digits + 2 + 3;
    EXPECT_EQ(text.cursorPosition(), line + pair1);
    int start = 0;
    int end = 0;
    EXPECT_EQ(text.textAtOffset(line + pair1, QAccessible::WordBoundary, &start, &end),
              all.mid(line + pair1, 2));
    EXPECT_EQ(text.textAtOffset(line + pair1, QAccessible::LineBoundary, &start, &end),
              all.mid(line, all.indexOf(u'\n', line) - line + 1));
    EXPECT_EQ(text.textAtOffset(line + pair1, QAccessible::CharBoundary, &start, &end),
              all.mid(line + pair1, 1));
    // The caret's box is the pair's first digit, where it is drawn.
    const QRect box = text.characterRect(line + pair1);
    EXPECT_EQ(box.topLeft(), hex->mapToGlobal(QPoint(pair1 * s().CellWidth, s().CellHeight)));
    EXPECT_EQ(text.offsetAtPoint(box.center()), line + pair1);
    int from = 0;
    int to = 0;
    EXPECT_EQ(text.attributes(line + pair1, &from, &to),
              QStringLiteral("address:&H%1;value:&H%2 (%3);")
                  .arg(QString::number(s().Cols + 1, 16).toUpper())
                  .arg(QString::number(s().DataBuffer[s().Cols + 1], 16).toUpper())
                  .arg(s().DataBuffer[s().Cols + 1]));

    QTest::keyClicks(hex, QStringLiteral("9"));
    EXPECT_EQ(text.cursorPosition(), line + pair1 + 1) << "on the low digit while one is held";
    EXPECT_EQ(text.text(line + pair1, line + pair1 + 1), QStringLiteral("9"));
}

// Told as the grid's are: a move as the caret's, a digit typed as the text it changed and the
// caret that moved on to the low digit.
TEST_F(HexPane, CaretMovesAndTypingAreAnnouncedOnTheHexPane) {
    toggle(option_item::kHexView);
    clickPair(2);
    ASSERT_NE(hexText(), nullptr);
    const int caret = hexText()->cursorPosition();
    Listening listening;
    QTest::keyClick(hex, Qt::Key_Right);
    ASSERT_EQ(typesHeard(hex), std::vector<QAccessible::Event>{QAccessible::TextCaretMoved});
    EXPECT_EQ(heard.back().cursor, caret + 3);
    EXPECT_EQ(heard.back().caretAsked, caret + 3);

    heard.clear();
    QTest::keyClicks(hex, QStringLiteral("a"));
    ASSERT_EQ(typesHeard(hex), (std::vector<QAccessible::Event>{QAccessible::TextUpdated,
                                                                QAccessible::TextCaretMoved}));
    EXPECT_EQ(heard[0].position, caret + 3);
    EXPECT_EQ(heard[0].removed, QStringLiteral("4")) << "byte 3 is 46";
    EXPECT_EQ(heard[0].inserted, QStringLiteral("A"));
    EXPECT_EQ(heard[1].cursor, caret + 4) << "on the low digit";
    heard.clear();
    const QString gridBefore = textOf(grid)->text(0, -1);
    QTest::keyClicks(hex, QStringLiteral("b"));
    EXPECT_EQ(s().DataBuffer[3], 0xAB);
    EXPECT_EQ(typesHeard(hex), (std::vector<QAccessible::Event>{QAccessible::TextUpdated,
                                                                QAccessible::TextCaretMoved}));
    EXPECT_EQ(heard.back().cursor, caret + 6) << "on byte 4's pair";
    // The grid tells its own change, the byte's character.
    EXPECT_EQ(appliedTo(gridBefore, grid), textOf(grid)->text(0, -1));
    EXPECT_EQ(textOf(grid)->text(3, 4), QStringLiteral("\uFF6B"));
}

// After each move, and each digit typed, the hex pane's description reads the cursor: its
// address and byte, which digit of the pair the caret stands on, the high digit held.
TEST_F(HexPane, TheHexPanesDescriptionReadsTheCursorAndTheDigitTyped) {
    toggle(option_item::kHexView);
    Listening listening;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(hex);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Description), QStringLiteral("各行のアドレスと16進のバイト"));
    clickPair(2);
    const auto told = [&] {
        QCoreApplication::processEvents();
        return node->text(QAccessible::Description).toStdString();
    };
    const auto hex2 = [](std::int64_t n) { return QString::number(n, 16).toUpper(); };
    const auto numbers = [&](std::int64_t address) {
        return QStringLiteral("&H%1, &H%2")
            .arg(hex2(address), hex2(s().DataBuffer[static_cast<std::size_t>(address)]));
    };
    const std::int64_t cols = s().Cols;
    EXPECT_EQ(told(), numbers(2).toStdString());
    struct Case {
        Qt::Key key;
        std::function<QString()> reading;  // read once the key is handled
    };
    const Case cases[] = {
        {Qt::Key_Right, [&] { return numbers(3); }},
        {Qt::Key_Left, [&] { return numbers(2); }},
        {Qt::Key_End, [&] { return numbers(cols - 1); }},
        {Qt::Key_Home, [&] { return numbers(0); }},
        {Qt::Key_Down, [&] { return numbers(cols); }},
        {Qt::Key_4, [&] { return QStringLiteral("上位桁 4, &H") + hex2(cols); }},
        {Qt::Key_Backspace, [&] { return numbers(cols); }},  // the 4 dropped
        {Qt::Key_C, [&] { return QStringLiteral("上位桁 C, &H") + hex2(cols); }},
        {Qt::Key_1, [&] { return numbers(cols + 1); }},  // C1 written, on to the next byte
        {Qt::Key_Backspace, [&] { return QStringLiteral("下位桁, ") + numbers(cols); }},
        {Qt::Key_7, [&] { return numbers(cols + 1); }},  // C7 written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        QTest::keyClick(hex, c.key);
        EXPECT_EQ(told(), c.reading().toStdString());
    }
    EXPECT_EQ(s().DataBuffer[static_cast<std::size_t>(cols)], 0xC7);
    // The grid reads the same cursor in its own words, its character first.
    const QString gridReading =
        QAccessible::queryAccessibleInterface(grid)->text(QAccessible::Description);
    EXPECT_TRUE(gridReading.endsWith(QStringLiteral(", ") + numbers(cols + 1)))
        << gridReading.toStdString();
    form.menuClick(MenuId::Edit, edit_item::kClearMarkers);
    EXPECT_EQ(told(), "カーソルなし");
}

TEST_F(HexPane, TheInspectorIsADockWhoseValuesCopyAndWhichTheUserCloses) {
    form.surfaceMouseMove(0, 0, 1, 1);
    form.surfaceMouseDown(kButtonLeft, 0, 0, 0);
    toggle(option_item::kInspector);
    QtInspector& inspector = platform.inspectorPanel();
    ASSERT_NE(inspector.dock(), nullptr);
    EXPECT_TRUE(inspector.dock()->isVisible());
    QTableWidget* table = inspector.table();
    EXPECT_EQ(table->rowCount(), 22);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("&H0 (0)"));
    EXPECT_EQ(table->item(5, 0)->text(), QStringLiteral("int16 BE"));
    EXPECT_EQ(table->item(5, 1)->text(), QStringLiteral("32581"));  // 7F 45
    EXPECT_EQ(QAccessible::queryAccessibleInterface(table)->text(QAccessible::Name),
              QStringLiteral("データインスペクタ"));

    table->setFocus();
    table->selectRow(5);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("32581"));
    EXPECT_EQ(s().DataStock.size(), 0u) << "not the Edit menu's copy";

    // The caret moves: the table follows.
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("&H1 (1)"));

    inspector.dock()->close();
    EXPECT_FALSE(platform.menus().isChecked(MenuId::Option, option_item::kInspector));
    EXPECT_FALSE(s().InspectorShown);
}

}  // namespace
}  // namespace veldran::test
