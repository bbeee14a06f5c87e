// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// The grid as its accessible text interface shows it, for the accessibility tests.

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
#include "qt/PlatformFixture.h"
#include "qt/ProgramFixture.h"
#include "qt/QtPlatform.h"
#include "settings/MenuItems.h"

namespace veldran::test {

inline QAccessibleTextInterface* textOf(QWidget* widget) {
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
    return node != nullptr ? node->textInterface() : nullptr;
}

struct Span {
    int start = -1;
    int end = -1;
    bool operator==(const Span&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Span& s) {
    return out << "[" << s.start << ", " << s.end << ")";
}

inline TextMarks caretAt(TextPlace place) {
    TextMarks marks;
    marks.hasCaret = true;
    marks.caret = place;
    return marks;
}

inline TextMarks selected(TextPlace first, TextPlace last) {
    TextMarks marks = caretAt(first);
    marks.hasSelection = true;
    marks.selectionFirst = first;
    marks.selectionLast = last;
    return marks;
}

inline Span selectionOf(const QAccessibleTextInterface& text) {
    if (text.selectionCount() == 0) return {};
    Span s;
    text.selection(0, &s.start, &s.end);
    return s;
}

// Three rows as the program prints them: "ABあC", "DE", "FGH", one cell each but the
// double-width character, which takes two.

}  // namespace veldran::test
