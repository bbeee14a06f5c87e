// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <utility>

namespace veldran {

namespace {

class AnnouncerAccessible final : public QAccessibleWidget {
public:
    explicit AnnouncerAccessible(Announcer* announcer)
        : QAccessibleWidget(announcer, QAccessible::Notification) {}

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return static_cast<Announcer*>(widget())->message();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* announcerFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(Announcer::staticMetaObject.className())) return nullptr;
    auto* announcer = qobject_cast<Announcer*>(object);
    return announcer != nullptr ? new AnnouncerAccessible(announcer) : nullptr;
}

}  // namespace

Announcer::Announcer(QWidget* parent) : QWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(announcerFactory);
        return true;
    }();
    (void)installed;
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 0, 0);
    hide();
    releaser_.setSingleShot(true);
    connect(&releaser_, &QTimer::timeout, this, [this] { release(); });
}

void Announcer::announce(const QString& message) {
    if (!QAccessible::isActive()) return;
    if (heldSince_.isValid() && heldSince_.elapsed() < heldFor_) {
        waiting_.push_back(message);
        return;
    }
    present(message);
}

void Announcer::holdFor(int ms) {
    heldSince_.start();
    heldFor_ = ms;
    releaser_.start(ms);
}

void Announcer::release() {
    heldSince_.invalidate();
    const QStringList messages = std::exchange(waiting_, {});
    for (const QString& message : messages) present(message);
}

// Coming into view again is what a screen reader hears: the same message twice is said twice.
void Announcer::present(const QString& message) {
    QWidget::hide();
    message_ = message;
    QWidget::show();
}

}  // namespace veldran
