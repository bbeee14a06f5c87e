// SPDX-License-Identifier: GPL-3.0-or-later

// The grid as assistive tools read it through Qt's accessible text interface: the rows drawn
// as lines of text, the cursor as the caret, the selection, and the events that tell a listener
// what changed.

#include <gtest/gtest.h>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAccessibleEvent>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QWindow>
#include <span>
#include <string>
#include <vector>

#include "core/Markers.h"
#include "platform/qt/QtPlatform.h"
#include "qt/PlatformFixture.h"
#include "qt/ProgramFixture.h"
#include "settings/MenuItems.h"

namespace veldran::test {
namespace {

QAccessibleTextInterface* textOf(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node != nullptr ? node->textInterface() : nullptr;
}

struct Span {
    int start = -1;
    int end = -1;
    bool operator==(const Span&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "[" << s.start << ", " << s.end << ")";
}

TextMarks caretAt(TextPlace place) {
    TextMarks marks;
    marks.hasCaret = true;
    marks.caret = place;
    return marks;
}

TextMarks selected(TextPlace first, TextPlace last) {
    TextMarks marks = caretAt(first);
    marks.hasSelection = true;
    marks.selectionFirst = first;
    marks.selectionLast = last;
    return marks;
}

Span selectionOf(const QAccessibleTextInterface& text) {
    if (text.selectionCount() == 0) return {};
    Span s;
    text.selection(0, &s.start, &s.end);
    return s;
}

// Three rows as the program prints them: "ABあC", "DE", "FGH", one cell each but the
// double-width character, which takes two.
class GridAsText : public PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        cell = static_cast<int>(surface().textWidth(u"A"));
        pitch = 2 * static_cast<int>(surface().textHeight(u"A"));
        surface().setSize(20 * cell, 4 * pitch);
        showWindow();
        grid = platform->surfaceWidget();
        draw({});
    }

    void draw(const TextMarks& marks) {
        surface().clear();
        const int first[] = {0, cell, 2 * cell, 4 * cell};
        const int second[] = {0, cell};
        const int third[] = {0, cell, 2 * cell};
        surface().printRow(0, u"AB\u3042C", first);
        surface().printRow(pitch, u"DE", second);
        surface().printRow(2 * pitch, u"FGH", third);
        surface().setTextMarks(marks);
    }

    Surface& surface() { return platform->surface(); }
    QAccessibleTextInterface& text() { return *textOf(grid); }

    int cell = 0;
    int pitch = 0;
    QWidget* grid = nullptr;
};

const QString kRows = QStringLiteral("AB\u3042C\nDE\nFGH");

TEST_F(GridAsText, TheGridIsANamedTextOfItsRows) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(grid);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("データ"));
    EXPECT_EQ(node->role(), QAccessible::EditableText);
    EXPECT_TRUE(node->state().multiLine);
    EXPECT_TRUE(node->state().focused);
    ASSERT_NE(node->textInterface(), nullptr);
    EXPECT_EQ(text().characterCount(), kRows.size());
    EXPECT_EQ(text().text(0, -1), kRows);
    EXPECT_EQ(text().text(3, 7), QStringLiteral("C\nDE"));
    EXPECT_EQ(text().cursorPosition(), -1) << "no cursor yet";

    // Keys write bytes only while every key is taken.
    EXPECT_TRUE(node->state().readOnly);
    surface().setTakesEveryKey(true);
    EXPECT_FALSE(node->state().readOnly);
    EXPECT_TRUE(node->state().editable);
}

TEST_F(GridAsText, ACharacterPastTheRightEdgeIsNotRead) {
    surface().clear();
    const int xs[] = {0, 19 * cell, 20 * cell};
    surface().printRow(0, u"ABC", xs);
    surface().printRow(pitch, u"CD", xs);
    surface().setTextMarks(caretAt({0, 2}));
    EXPECT_EQ(text().text(0, -1), QStringLiteral("AB\nCD"));
    EXPECT_EQ(text().cursorPosition(), 2);
}

TEST_F(GridAsText, TheCaretStandsOnTheCursorsCharacter) {
    struct Case {
        TextPlace place;
        int offset;
    };
    const Case cases[] = {
        {{0, 0}, 0},  {{0, 2}, 2},  {{0, 3}, 3},  // the double-width character is one
        {{1, 1}, 6},  {{1, 2}, 7},                // past a row's text: the row's end
        {{2, 2}, 10}, {{0, 99}, 4}, {{-1, 0}, -1},
        {{3, 0}, -1},  // a cursor above or below the rows printed has no caret
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.place.row << "," << c.place.index);
        draw(caretAt(c.place));
        EXPECT_EQ(text().cursorPosition(), c.offset);
    }
}

TEST_F(GridAsText, TheSelectionRunsFromItsFirstCharacterToPastItsLast) {
    struct Case {
        TextPlace first;
        TextPlace last;
        Span span;  // {-1, -1}: nothing selected
    };
    const Case cases[] = {
        {{0, 2}, {0, 2}, {2, 3}},      // one double-width character
        {{0, 3}, {1, 0}, {3, 6}},      // across a line break
        {{-1, 0}, {0, 1}, {0, 2}},     // from above the view
        {{1, 0}, {5, 0}, {5, 11}},     // to below it
        {{-1, 0}, {3, 0}, {0, 11}},    // around all of it
        {{1, 2}, {1, 3}, {-1, -1}},    // past the row's text only
        {{-1, 0}, {-1, 0}, {-1, -1}},  // wholly above
        {{3, 0}, {4, 0}, {-1, -1}},    // wholly below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.span);
        draw(selected(c.first, c.last));
        EXPECT_EQ(selectionOf(text()), c.span);
    }
    draw(caretAt({1, 0}));
    EXPECT_EQ(text().selectionCount(), 0);
}

TEST_F(GridAsText, LinesAreTheRowsEachWithItsLineBreak) {
    struct Case {
        int offset;
        QString at, before, after;
        Span atSpan, beforeSpan, afterSpan;
    };
    const QString first = QStringLiteral("AB\u3042C\n");
    const QString second = QStringLiteral("DE\n");
    const QString third = QStringLiteral("FGH");
    const Case cases[] = {
        {0, first, {}, second, {0, 5}, {-1, -1}, {5, 8}},
        {4, first, {}, second, {0, 5}, {-1, -1}, {5, 8}},  // where the line break stands
        {5, second, first, third, {5, 8}, {0, 5}, {8, 11}},
        {11, third, second, {}, {8, 11}, {5, 8}, {-1, -1}},  // the end of the text
        {-1, third, second, {}, {8, 11}, {5, 8}, {-1, -1}},  // Qt's name for the end
        {12, {}, {}, {}, {-1, -1}, {-1, -1}, {-1, -1}},
    };
    for (const QAccessible::TextBoundaryType boundary :
         {QAccessible::LineBoundary, QAccessible::ParagraphBoundary}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << boundary << " at " << c.offset);
            Span s;
            EXPECT_EQ(text().textAtOffset(c.offset, boundary, &s.start, &s.end), c.at);
            EXPECT_EQ(s, c.atSpan);
            EXPECT_EQ(text().textBeforeOffset(c.offset, boundary, &s.start, &s.end), c.before);
            EXPECT_EQ(s, c.beforeSpan);
            EXPECT_EQ(text().textAfterOffset(c.offset, boundary, &s.start, &s.end), c.after);
            EXPECT_EQ(s, c.afterSpan);
        }
    }
    // -2 is the caret's line.
    draw(caretAt({1, 1}));
    Span s;
    EXPECT_EQ(text().textAtOffset(-2, QAccessible::LineBoundary, &s.start, &s.end), second);
    EXPECT_EQ(text().textAtOffset(2, QAccessible::CharBoundary, &s.start, &s.end),
              QStringLiteral("\u3042"));
    EXPECT_EQ(s, (Span{2, 3}));
}

// Texts on which Qt's own answers for words and sentences never return. Every boundary, on
// either side of every offset, answers with a span of the text and the characters in it.
TEST_F(GridAsText, EveryBoundaryAnswersAtEveryOffsetWhateverTheText) {
    struct Case {
        std::u16string first, second;
        QString wordAtStart;
        QString lastSentence;  // the sentence at the end of the text
    };
    const Case cases[] = {
        {u"漢字、。", u"日本", QStringLiteral("漢字"), QStringLiteral("日本")},
        {u"、。!", u"ab", QStringLiteral("、。!\n"), QStringLiteral("ab")},
        {u"....", u"....", QStringLiteral("....\n"), QStringLiteral("....")},
        {u"A", u"", QStringLiteral("A"), QStringLiteral("A")},  // an empty row is not told
    };
    const QAccessible::TextBoundaryType boundaries[] = {
        QAccessible::CharBoundary,      QAccessible::WordBoundary, QAccessible::SentenceBoundary,
        QAccessible::ParagraphBoundary, QAccessible::LineBoundary, QAccessible::NoBoundary};
    for (const Case& c : cases) {
        surface().clear();
        std::vector<int> xs;
        for (std::size_t i = 0; i < 8; ++i) xs.push_back(static_cast<int>(i) * 2 * cell);
        surface().printRow(0, c.first, std::span(xs).first(c.first.size()));
        surface().printRow(pitch, c.second, std::span(xs).first(c.second.size()));
        surface().setTextMarks(caretAt({0, 1}));
        const QString all = text().text(0, -1);
        const int length = static_cast<int>(all.size());
        const std::size_t second = c.second.empty() ? 0 : 1 + c.second.size();
        ASSERT_EQ(length, static_cast<int>(c.first.size() + second));
        for (const QAccessible::TextBoundaryType boundary : boundaries) {
            for (int offset = -2; offset <= length + 1; ++offset) {
                SCOPED_TRACE(testing::Message() << all.toStdString() << ", boundary " << boundary
                                                << ", offset " << offset);
                Span at, before, after;
                const QString texts[] = {
                    text().textAtOffset(offset, boundary, &at.start, &at.end),
                    text().textBeforeOffset(offset, boundary, &before.start, &before.end),
                    text().textAfterOffset(offset, boundary, &after.start, &after.end)};
                const Span spans[] = {at, before, after};
                for (int i = 0; i < 3; ++i) {
                    if (spans[i].start < 0) {
                        EXPECT_EQ(spans[i], Span{});
                        EXPECT_TRUE(texts[i].isEmpty());
                        continue;
                    }
                    EXPECT_LT(spans[i].start, spans[i].end);
                    EXPECT_LE(spans[i].end, length);
                    EXPECT_EQ(texts[i], all.mid(spans[i].start, spans[i].end - spans[i].start));
                }
                if (at.start >= 0 && before.start >= 0) {
                    EXPECT_EQ(before.end, at.start);
                }
                if (at.start >= 0 && after.start >= 0) {
                    EXPECT_EQ(after.start, at.end);
                }
            }
        }
        Span s;
        EXPECT_EQ(text().textAtOffset(0, QAccessible::WordBoundary, &s.start, &s.end),
                  c.wordAtStart);
        EXPECT_EQ(text().textAtOffset(length, QAccessible::SentenceBoundary, &s.start, &s.end),
                  c.lastSentence);
        EXPECT_EQ(text().textAtOffset(-1, QAccessible::SentenceBoundary, &s.start, &s.end),
                  c.lastSentence);
        EXPECT_EQ(text().textAtOffset(-2, QAccessible::CharBoundary, &s.start, &s.end),
                  all.mid(1, 1))
            << "-2 is the caret";
        EXPECT_EQ(text().textAtOffset(0, QAccessible::NoBoundary, &s.start, &s.end), all);
    }
}

TEST_F(GridAsText, CharactersLieOnTheirCellsOnScreen) {
    const auto onScreen = [&](int x, int y) { return grid->mapToGlobal(QPoint(x, y)); };
    const QRect pair = text().characterRect(2);
    EXPECT_EQ(pair.topLeft(), onScreen(2 * cell, 0));
    EXPECT_EQ(pair.width(), 2 * cell);
    EXPECT_GT(pair.height(), 0);
    EXPECT_LE(pair.height(), pitch);
    const QRect e = text().characterRect(6);
    EXPECT_EQ(e.topLeft(), onScreen(cell, pitch));
    EXPECT_EQ(e.width(), cell) << "the last character of a row is as wide as its glyph";
    EXPECT_EQ(text().characterRect(4).topLeft(), onScreen(5 * cell, 0)) << "a line's end";
    EXPECT_TRUE(text().characterRect(40).isNull());

    struct Case {
        QPoint at;
        int offset;
    };
    const Case cases[] = {
        {{0, 0}, 0},
        {{3 * cell + cell / 2, 1}, 2},  // the right half of the pair
        {{cell + 1, pitch + 1}, 6},
        {{2 * cell + 1, pitch + 1}, -1},  // right of "DE"
        {{cell, pitch - 1}, -1},          // between two rows
        {{2 * cell, 2 * pitch + 2}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x() << "," << c.at.y());
        EXPECT_EQ(text().offsetAtPoint(grid->mapToGlobal(c.at)), c.offset);
    }
}

// Recording what Qt would pass to assistive tools, while it believes one is listening.
struct Heard {
    QAccessible::Event type = QAccessible::InvalidEvent;
    int cursor = -1;
    int caretAsked = -2;  // what the interface says while the event is being told
    QString textAsked;
    int position = -1;
    QString removed, inserted;
    Span selection;
};
std::vector<Heard> heard;

void hear(QAccessibleEvent* event) {
    Heard h;
    h.type = event->type();
    switch (event->type()) {
        case QAccessible::TextUpdated: {
            const auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
            h.position = update->changePosition();
            h.removed = update->textRemoved();
            h.inserted = update->textInserted();
            h.cursor = update->cursorPosition();
            break;
        }
        case QAccessible::TextInserted: {
            const auto* insert = static_cast<QAccessibleTextInsertEvent*>(event);
            h.position = insert->changePosition();
            h.inserted = insert->textInserted();
            break;
        }
        case QAccessible::TextRemoved: {
            const auto* remove = static_cast<QAccessibleTextRemoveEvent*>(event);
            h.position = remove->changePosition();
            h.removed = remove->textRemoved();
            break;
        }
        case QAccessible::TextSelectionChanged: {
            const auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            h.selection = {selection->selectionStart(), selection->selectionEnd()};
            break;
        }
        case QAccessible::TextCaretMoved:
            h.cursor = static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
            break;
        default:
            return;
    }
    if (QAccessibleInterface* node = event->accessibleInterface(); node && node->textInterface()) {
        h.caretAsked = node->textInterface()->cursorPosition();
        h.textAsked = node->textInterface()->text(0, -1);
    }
    heard.push_back(h);
}

class Listening {
public:
    Listening() : previous_(QAccessible::installUpdateHandler(hear)) {
        heard.clear();
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    ~Listening() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(previous_);
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

private:
    QAccessible::UpdateHandler previous_;
};

// What a listener that keeps the text makes of what it heard: each removal must find the text
// it names where it says.
QString appliedTo(QString text) {
    for (const Heard& h : heard) {
        if (h.type != QAccessible::TextUpdated && h.type != QAccessible::TextRemoved &&
            h.type != QAccessible::TextInserted)
            continue;
        EXPECT_EQ(text.mid(h.position, h.removed.size()), h.removed) << "at " << h.position;
        text.remove(h.position, h.removed.size());
        text.insert(h.position, h.inserted);
    }
    return text;
}

std::vector<QAccessible::Event> typesHeard() {
    std::vector<QAccessible::Event> types;
    for (const Heard& h : heard) types.push_back(h.type);
    return types;
}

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
    void clickCell(std::int32_t index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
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
    // row with the next row's first byte after it, which is read only where it shows.
    QString expectedRow(std::int64_t r) {
        QString row;
        const std::int64_t cols = s().Cols;
        const bool peekShows = cols * s().CellWidth < platform.surface().width();
        for (std::int64_t j = 0; j < cols + (peekShows ? 1 : 0); ++j) {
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
    const std::int32_t top = s().TopRow;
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
        const std::int32_t from = s().TopRow;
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

// The first key places the cursor on the top row's first byte, offset 0 of the text, and tells it
// as any move; the caret's character carries the cursor's address and byte.
TEST_F(ProgramGrid, TheFirstKeyIsToldAndTheCaretCarriesTheCursorsAddressAndByte) {
    Listening listening;
    ASSERT_EQ(text().cursorPosition(), -1);
    press(Qt::Key_Down);
    std::vector<Heard> moves;
    for (const Heard& h : heard)
        if (h.type == QAccessible::TextCaretMoved) moves.push_back(h);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].cursor, 0);
    EXPECT_EQ(moves[0].caretAsked, 0);
    Span run;
    EXPECT_EQ(text().attributes(0, &run.start, &run.end),
              QStringLiteral("address:&H0;value:&H61 (97);"));
    EXPECT_EQ(run, (Span{0, 1}));

    for (int i = 0; i < 4; ++i) press(Qt::Key_Right);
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
