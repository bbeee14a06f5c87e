// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace veldran {

// Tells a screen reader a message of the program's own accord, as a notification that comes
// into view: a screen reader speaks one whatever has the focus. It has no size and draws
// nothing, so nothing changes on screen.
class Announcer final : public QWidget {
    Q_OBJECT

public:
    explicit Announcer(QWidget* parent);

    void announce(const QString& message);
    [[nodiscard]] const QString& message() const { return message_; }
    // A closing dialog floods a screen reader with the events of its controls, and one that
    // has too many waiting drops what comes among them: messages wait `ms` milliseconds, in
    // order.
    void holdFor(int ms);

private:
    void present(const QString& message);
    void release();

    QString message_;
    QStringList waiting_;
    QElapsedTimer heldSince_;
    int heldFor_ = 0;
    QTimer releaser_;
};

}  // namespace veldran
