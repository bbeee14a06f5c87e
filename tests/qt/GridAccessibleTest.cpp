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
#include "qt/GridTextCheck.h"
#include "qt/PlatformFixture.h"
#include "qt/ProgramFixture.h"
#include "qt/QtPlatform.h"
#include "settings/MenuItems.h"

namespace veldran::test {
namespace {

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

    // The entry dialog and a paste write bytes whether keys do or not.
    for (const bool keysWrite : {false, true}) {
        surface().setTakesEveryKey(keysWrite);
        EXPECT_FALSE(node->state().readOnly);
        EXPECT_TRUE(node->state().editable);
    }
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

// Beyond its whole columns a row is drawn on with the next row's first byte, which that row
// reads: the strip is read nowhere, and a pair that starts in the last column is cut there, its
// trail byte being the next row's first.
TEST_F(GridAsText, TheStripRightOfTheWholeColumnsIsReadOnlyInTheNextRow) {
    surface().clear();
    const int xs[] = {0, cell, 2 * cell, 3 * cell};
    surface().printRow(0, u"AB\u65E5", xs);
    surface().printRow(pitch, u"CDEF", xs);
    TextMarks marks = caretAt({1, 3});
    marks.columnsRight = 3 * cell;
    surface().setTextMarks(marks);
    EXPECT_EQ(text().text(0, -1), QStringLiteral("AB\u65E5\nCDE"));
    const auto onScreen = [&](int x, int y) { return grid->mapToGlobal(QPoint(x, y)); };
    const int line = text().characterRect(0).height();
    EXPECT_EQ(text().characterRect(2), QRect(onScreen(2 * cell, 0), QSize(cell, line)));
    EXPECT_EQ(text().characterRect(6), QRect(onScreen(2 * cell, pitch), QSize(cell, line)));
    EXPECT_EQ(text().offsetAtPoint(onScreen(3 * cell + 1, 1)), -1) << "the pair's right half";
    EXPECT_EQ(text().offsetAtPoint(onScreen(3 * cell + 1, pitch + 1)), -1) << "the strip";
    EXPECT_EQ(text().cursorPosition(), 7) << "a place past the text read is the row's end";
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

}  // namespace
}  // namespace veldran::test
