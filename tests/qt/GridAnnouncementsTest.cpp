// SPDX-License-Identifier: GPL-3.0-or-later

// The program's grid as a screen reader follows it: the rows the program drew, the cursor as
// the caret and its address and byte, and the events that tell a listener what changed.

#include "qt/GridTextCheck.h"
#include "qt/Listening.h"

namespace veldran::test {
namespace {

// The program itself with a file of lower-case letters and one "あ" (82 A0) at bytes 3 and 4.
class ProgramGrid : public ProgramFixture {
protected:
    void SetUp() override {
        start();
        ASSERT_NO_FATAL_FAILURE(showWindow(/*active=*/true));
        std::string bytes(4000, ' ');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
        bytes[3] = '\x82';
        bytes[4] = '\xA0';
        loadWhole("letters.txt", bytes);
        grid = platform.surfaceWidget();
    }

    QAccessibleTextInterface& text() { return *textOf(grid); }
    // The move is sent to the grid alone: moving the shared pointer would hide the same move
    // from a later test.
    void clickCell(std::int64_t index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPointF at = cellCentre(index);
        QMouseEvent move(QEvent::MouseMove, at, grid->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         modifiers);
        QApplication::sendEvent(grid, &move);
        QTest::mouseClick(grid, Qt::LeftButton, modifiers, cellCentre(index));
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(platform.mainWindowWidget()->windowHandle(), key, modifiers);
    }
    // Row r of the file as the letters give it; row 0 holds the pair. The program draws each
    // row with the next row's first byte after it, which is read in the next row only.
    QString expectedRow(std::int64_t r) {
        QString row;
        const std::int64_t cols = s().Cols;
        for (std::int64_t j = 0; j < cols; ++j) {
            const std::int64_t i = r * cols + j;
            if (i == 3) row += QChar(0x3042);
            if (i == 3 || i == 4) continue;
            row += QChar(static_cast<char16_t>('a' + i % 26));
        }
        return row;
    }

    QWidget* grid = nullptr;
};

TEST_F(ProgramGrid, TheGridReadsAsTheRowsTheProgramDrewWithItsCursorAndSelection) {
    const int cols = s().Cols;
    ASSERT_GT(cols, 5);
    ASSERT_GT(s().Rows, 3);
    const QString all = text().text(0, -1);
    const QStringList lines = all.split(u'\n');
    ASSERT_GE(lines.size(), s().Rows);
    for (int r = 0; r < s().Rows; ++r)
        EXPECT_EQ(lines[r].toStdString(), expectedRow(r).toStdString()) << r;

    clickCell(5);
    ASSERT_EQ(markerIndex(s(), s().Markers[0]), 5);
    EXPECT_EQ(text().cursorPosition(), 4) << "bytes 3 and 4 are one character";
    clickCell(cols + 2, Qt::ShiftModifier);
    // From byte 5 to byte cols + 2, both included.
    const int secondLine = static_cast<int>(expectedRow(0).size()) + 1;
    EXPECT_EQ(selectionOf(text()), (Span{4, secondLine + 3}));
    clickCell(4);
    EXPECT_EQ(text().cursorPosition(), 3) << "the trail byte's cell is the pair's";
}

TEST_F(ProgramGrid, PageDownOnTheGridMovesTheCursorAndTheViewFollows) {
    clickCell(2);
    const int page = s().Cols * s().Rows;
    press(Qt::Key_PageDown);
    EXPECT_EQ(markerIndex(s(), s().Markers[0]), 2 + page);
    EXPECT_GT(platform.sliderWidget()->value(), 0);
    EXPECT_TRUE(grid->hasFocus());
    // Read later, the text is the view scrolled to.
    EXPECT_EQ(text().text(0, -1).split(u'\n').first(), expectedRow(s().TopRow));
}

TEST_F(ProgramGrid, CaretMovesEditsAndSelectionsAreAnnouncedWhileSomeoneListens) {
    clickCell(5);
    Listening listening;
    // As a screen reader does when the grid gets the focus.
    ASSERT_EQ(text().cursorPosition(), 4);
    press(Qt::Key_Right);
    ASSERT_EQ(typesHeard(), std::vector<QAccessible::Event>{QAccessible::TextCaretMoved});
    EXPECT_EQ(heard[0].cursor, 5);
    EXPECT_EQ(heard[0].caretAsked, 5) << "a listener asks the interface at once";
    EXPECT_EQ(text().cursorPosition(), 5);

    // A paste at the cursor over bytes 6 and 7 ("gh") replaces exactly those two characters.
    heard.clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
    form.menuClick(MenuId::Edit, edit_item::kPasteClipboard);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard[0].type, QAccessible::TextUpdated);
    EXPECT_EQ(heard[0].position, 5);
    EXPECT_EQ(heard[0].removed, QStringLiteral("gh"));
    EXPECT_EQ(heard[0].inserted, QStringLiteral("XY"));
    EXPECT_EQ(heard[0].textAsked.mid(3, 4), QStringLiteral("\u3042fXY"));
    EXPECT_EQ(text().text(3, 7), QStringLiteral("\u3042fXY"));

    heard.clear();
    press(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(typesHeard(), std::vector<QAccessible::Event>{QAccessible::TextSelectionChanged});
    EXPECT_EQ(heard[0].selection, (Span{5, 7}));
    heard.clear();
    press(Qt::Key_Left);
    ASSERT_EQ(typesHeard(), (std::vector<QAccessible::Event>{QAccessible::TextSelectionChanged,
                                                             QAccessible::TextCaretMoved}));
    EXPECT_EQ(heard[0].selection, (Span{4, 7}));
    EXPECT_EQ(heard[1].cursor, 4);
    heard.clear();
    QTest::mouseDClick(grid, Qt::LeftButton, Qt::NoModifier, cellCentre(9));
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().type, QAccessible::TextSelectionChanged);
    EXPECT_EQ(heard.back().selection, (Span{-1, -1}));
    EXPECT_EQ(text().cursorPosition(), -1);
}

TEST_F(ProgramGrid, ScrollingIsAnnouncedAsTheRowsThatLeaveAndThoseThatCome) {
    clickCell(s().Cols * (s().Rows - 1) + 2);
    Listening listening;
    // As a screen reader does when the grid gets the focus.
    QString before = text().text(0, -1);
    const std::int64_t top = s().TopRow;
    for (int i = 0; i < 3 && s().TopRow == top; ++i) {
        heard.clear();
        before = text().text(0, -1);
        press(Qt::Key_Down);
    }
    ASSERT_EQ(s().TopRow, top + 1);
    ASSERT_EQ(typesHeard(),
              (std::vector<QAccessible::Event>{QAccessible::TextRemoved, QAccessible::TextInserted,
                                               QAccessible::TextCaretMoved}));
    EXPECT_EQ(heard[0].position, 0);
    EXPECT_EQ(heard[0].removed, before.left(before.indexOf(u'\n') + 1)) << "the top row left";
    EXPECT_EQ(appliedTo(before), text().text(0, -1));
    EXPECT_EQ(heard[2].cursor, text().cursorPosition());

    // Whole pages, down and back up: whatever is told adds up to the new text, and the caret is
    // said again in it.
    for (const Qt::Key key : {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_Up}) {
        SCOPED_TRACE(key);
        heard.clear();
        before = text().text(0, -1);
        const std::int64_t from = s().TopRow;
        press(key);
        ASSERT_NE(s().TopRow, from);
        EXPECT_EQ(appliedTo(before), text().text(0, -1));
        EXPECT_EQ(text().text(0, -1).split(u'\n').first(), expectedRow(s().TopRow));
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back().type, QAccessible::TextCaretMoved);
        EXPECT_EQ(heard.back().cursor, text().cursorPosition());
    }
    // The last, one row up: the bottom row left and a row came in at the top.
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].type, QAccessible::TextRemoved);
    EXPECT_EQ(heard[1].type, QAccessible::TextInserted);
    EXPECT_EQ(heard[1].position, 0);
    EXPECT_EQ(heard[1].inserted, expectedRow(s().TopRow) + u'\n');
}

// The first key moves as if the cursor stood on the top row's first byte: Right to the second
// byte, offset 1 of the text, told as any move; the caret's character carries the cursor's
// address and byte.
TEST_F(ProgramGrid, TheFirstKeyIsToldAndTheCaretCarriesTheCursorsAddressAndByte) {
    Listening listening;
    ASSERT_EQ(text().cursorPosition(), -1);
    press(Qt::Key_Right);
    std::vector<Heard> moves;
    for (const Heard& h : heard)
        if (h.type == QAccessible::TextCaretMoved) moves.push_back(h);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].cursor, 1);
    EXPECT_EQ(moves[0].caretAsked, 1);
    Span run;
    EXPECT_EQ(text().attributes(1, &run.start, &run.end),
              QStringLiteral("address:&H1;value:&H62 (98);"));
    EXPECT_EQ(run, (Span{1, 2}));

    for (int i = 0; i < 3; ++i) press(Qt::Key_Right);
    ASSERT_EQ(markerIndex(s(), s().Markers[0]), 4);
    const int length = text().characterCount();
    struct Case {
        int offset;
        QString attributes;
        Span run;
    };
    const Case cases[] = {
        {3, QStringLiteral("address:&H4;value:&HA0 (160);"), {3, 4}},   // the pair's trail byte
        {-2, QStringLiteral("address:&H4;value:&HA0 (160);"), {3, 4}},  // Qt's name for the caret
        {0, {}, {0, 3}},
        {4, {}, {4, length}},
        {-1, {}, {4, length}},  // the end of the text
        {length + 1, {}, {-1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(text().attributes(c.offset, &run.start, &run.end), c.attributes);
        EXPECT_EQ(run, c.run);
    }
    // Without a caret nothing carries attributes.
    platform.sliderWidget()->setValue(s().Rows + 2);
    ASSERT_EQ(text().cursorPosition(), -1);
    EXPECT_EQ(text().attributes(0, &run.start, &run.end), QString());
    EXPECT_EQ(run, (Span{0, text().characterCount()}));
}

// After the redraws of a pass of the event loop the grid's description reads the cursor: its
// character (left out where a screen reader speaks it for a move by a character to another
// offset), its address and its byte.
TEST_F(ProgramGrid, TheGridsDescriptionReadsTheCursorAfterEachMove) {
    Listening listening;
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(grid);
    const QString before = node->text(QAccessible::Description);
    const auto told = [&] {
        QCoreApplication::processEvents();
        return node->text(QAccessible::Description);
    };
    const std::int64_t cols = s().Cols;
    const auto numbers = [](std::int64_t address) {
        const std::int64_t byte = address == 3 ? 0x82 : address == 4 ? 0xA0 : 'a' + address % 26;
        return QStringLiteral("&H%1, &H%2")
            .arg(QString::number(address, 16).toUpper(), QString::number(byte, 16).toUpper());
    };
    const auto letter = [&](std::int64_t address) {
        return QString(QChar(static_cast<char16_t>(u'a' + address % 26))) + QStringLiteral(", ") +
               numbers(address);
    };
    struct Case {
        Qt::Key key;
        QString reading;
    };
    const Case cases[] = {
        {Qt::Key_Right, numbers(1)},  // from the first byte shown: the caret leaves 0
        {Qt::Key_Left, numbers(0)},
        {Qt::Key_Right, numbers(1)},
        {Qt::Key_End, numbers(cols - 1)},
        {Qt::Key_Home, numbers(0)},
        {Qt::Key_Right, numbers(1)},
        {Qt::Key_Right, numbers(2)},
        {Qt::Key_Right, numbers(3)},                               // the pair's lead byte
        {Qt::Key_Right, QStringLiteral("\u3042, ") + numbers(4)},  // its trail: the caret stays
        {Qt::Key_Down, letter(cols + 4)},                          // a screen reader speaks the row
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        press(c.key);
        EXPECT_EQ(told().toStdString(), c.reading.toStdString());
    }
    form.menuClick(MenuId::Edit, edit_item::kClearMarkers);
    EXPECT_EQ(told(), QStringLiteral("カーソルなし"));
    // A screen reader takes the caret to stand where it last was: it speaks the move to byte 0.
    press(Qt::Key_Home);
    EXPECT_EQ(told(), numbers(0));
    EXPECT_EQ(before, QStringLiteral("データ表示領域"));
}

// Scrolled by the slider, the cursor's row leaves the view: the caret is then nowhere, and
// nothing says it moved, until the row comes back.
TEST_F(ProgramGrid, TheCaretIsNowhereWhileTheCursorsRowIsScrolledAway) {
    clickCell(s().Cols + 1);
    Listening listening;
    const int caret = text().cursorPosition();
    ASSERT_GE(caret, 0);
    QSlider* slider = platform.sliderWidget();
    slider->setValue(1);
    ASSERT_EQ(s().TopRow, 1);
    EXPECT_EQ(text().cursorPosition(), caret - static_cast<int>(expectedRow(0).size()) - 1)
        << "still on screen, one row up";
    heard.clear();
    slider->setValue(2);
    ASSERT_EQ(s().TopRow, 2);
    EXPECT_EQ(text().cursorPosition(), -1);
    for (const Heard& h : heard) {
        EXPECT_NE(h.type, QAccessible::TextCaretMoved) << "to " << h.cursor;
    }
    slider->setValue(s().Rows + 5);
    EXPECT_EQ(text().cursorPosition(), -1);
    heard.clear();
    slider->setValue(0);
    EXPECT_EQ(text().cursorPosition(), caret);
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().type, QAccessible::TextCaretMoved);
    EXPECT_EQ(heard.back().cursor, caret);
}

}  // namespace
}  // namespace veldran::test
