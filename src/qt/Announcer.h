// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>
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

private:
    QString message_;
};

}  // namespace veldran
