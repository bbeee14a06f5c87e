// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// What Qt would pass to assistive tools, recorded while it believes one is listening, for the
// tests of what the grid and the hex pane tell a screen reader.

#include <gtest/gtest.h>

#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QAccessible>
#include <QAccessibleEvent>
#include <QString>
#include <vector>

#include "qt/GridTextCheck.h"

namespace veldran::test {

// One event of the text interface, and what a listener asking at once finds.
struct Heard {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QObject* object = nullptr;
    int cursor = -1;
    int caretAsked = -2;  // what the interface says while the event is being told
    QString textAsked;
    int position = -1;
    QString removed, inserted;
    Span selection;
};
inline std::vector<Heard> heard;

inline void hear(QAccessibleEvent* event) {
    Heard h;
    h.type = event->type();
    h.object = event->object();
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

// Records into `heard`, emptied first, for as long as it lives.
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

// The kinds heard from `object`, or from any object.
inline std::vector<QAccessible::Event> typesHeard(const QObject* object = nullptr) {
    std::vector<QAccessible::Event> types;
    for (const Heard& h : heard)
        if (object == nullptr || h.object == object) types.push_back(h.type);
    return types;
}

// What a listener that keeps the text of `object` (of the only object told of, if null) makes
// of what it heard: each removal must find the text it names where it says.
inline QString appliedTo(QString text, const QObject* object = nullptr) {
    for (const Heard& h : heard) {
        if (h.type != QAccessible::TextUpdated && h.type != QAccessible::TextRemoved &&
            h.type != QAccessible::TextInserted)
            continue;
        if (object != nullptr && h.object != object) continue;
        EXPECT_EQ(text.mid(h.position, h.removed.size()), h.removed) << "at " << h.position;
        text.remove(h.position, h.removed.size());
        text.insert(h.position, h.inserted);
    }
    return text;
}

}  // namespace veldran::test
