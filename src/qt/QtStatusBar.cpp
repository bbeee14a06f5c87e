// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtStatusBar.h"

#include <QAccessible>
#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include "qt/AccessibilityBus.h"
#include "qt/PanelRow.h"

namespace veldran {

namespace {

// The clock panels show hours and minutes: they change at a minute's boundary, and the timer is
// aimed a little past it so that it never wakes just before.
constexpr qint64 kMinuteMs = qint64{60} * 1000;
constexpr qint64 kPastTheMinuteMs = 20;

}  // namespace

QtStatusBar::QtStatusBar(QStatusBar& bar)
    : bar_(bar), row_(new PanelRow(&bar)), clockTimer_(new QTimer(this)) {
    kinds_.fill(PanelKind::Text);
    bar_.setObjectName(QStringLiteral("sBar"));
    bar_.setAccessibleName(QStringLiteral("ステータス"));
    bar_.setAccessibleDescription(QStringLiteral("ステータスバー"));
    bar_.setSizeGripEnabled(false);
    bar_.addPermanentWidget(row_, 1);

    clockTimer_->setSingleShot(true);
    clockTimer_->setTimerType(Qt::PreciseTimer);
    connect(clockTimer_, &QTimer::timeout, this, [this] {
        refreshClock();
        aimClock();
    });
    if (locks_.available()) lockState_ = locks_.read().value_or(LockState{});
    // The X server says when a lock changes; reading it at every key is only the fallback.
    locksWatched_ = locks_.watch([this] { readLocksSoon(); });
    qApp->installEventFilter(this);
}

QtStatusBar::~QtStatusBar() {
    if (qApp != nullptr) qApp->removeEventFilter(this);
}

QLabel* QtStatusBar::label(int panel) const {
    if (!valid(panel)) return nullptr;
    showPendingTexts();
    return row_->label(panel);
}

void QtStatusBar::setPanelKind(int panel, PanelKind kind) {
    if (!valid(panel)) return;
    kinds_[panel - 1] = kind;
    row_->label(panel)->setEnabled(true);
    showKinds();
    refreshClock();
    aimClock();
}

// A load writes panel 1 for every 10,000 bytes, a hundred thousand times for a gigabyte; the
// label, which measures each text for its fit, shows the last one written in each pass of the
// event loop.
void QtStatusBar::setPanelText(int panel, const std::string& text) {
    if (!valid(panel)) return;
    Pending& p = pending_[static_cast<std::size_t>(panel - 1)];
    p.text = text;
    p.waiting = true;
    if (flushScheduled_) return;
    flushScheduled_ = true;
    QTimer::singleShot(0, this, [this] { showPendingTexts(); });
}

void QtStatusBar::showPendingTexts() const {
    flushScheduled_ = false;
    for (int panel = 1; panel <= kPanelCount; ++panel) {
        Pending& p = pending_[static_cast<std::size_t>(panel - 1)];
        if (!p.waiting) continue;
        p.waiting = false;
        row_->setText(panel, QString::fromUtf8(p.text));
    }
}

std::string QtStatusBar::panelText(int panel) const {
    if (!valid(panel)) return {};
    const Pending& p = pending_[static_cast<std::size_t>(panel - 1)];
    return p.waiting ? p.text : row_->label(panel)->text().toUtf8().toStdString();
}

void QtStatusBar::setPanelWidth(int panel, int width) {
    if (valid(panel)) row_->setPanelWidth(panel, width);
}

int QtStatusBar::panelWidth(int panel) const {
    if (!valid(panel)) return 0;
    return panel == 1 ? row_->label(1)->width() : row_->fixedWidth(panel);
}

void QtStatusBar::setPanelVisible(int panel, bool visible) {
    if (!valid(panel)) return;
    row_->setPanelVisible(panel, visible);
    refreshClock();
    aimClock();
}

// Qt tells of the change with the label in place of the text; the bus is told the text too.
void QtStatusBar::setPanelDescription(int panel, const std::string& description) {
    if (!valid(panel)) return;
    QLabel* label = row_->label(panel);
    const QString text = QString::fromUtf8(description);
    if (label->accessibleDescription() == text) return;
    label->setAccessibleDescription(text);
    if (QAccessible::isActive()) tellDescriptionChanged(label, text);
}

bool QtStatusBar::isPanelVisible(int panel) const {
    return valid(panel) && row_->isPanelVisible(panel);
}

int QtStatusBar::height() const {
    return bar_.isHidden() ? 0 : bar_.height();
}

bool QtStatusBar::eventFilter(QObject*, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // One press reaches several receivers (window, focus widget, its parents, the
            // shortcut check); the held flag makes it one toggle.
            if (key->key() == Qt::Key_Insert && !key->isAutoRepeat()) {
                if (event->type() == QEvent::KeyRelease) {
                    insertHeld_ = false;
                } else if (!insertHeld_) {
                    insertHeld_ = true;
                    insertOn_ = !insertOn_;
                }
            }
            showKinds();  // Insert at once
            if (!locksWatched_) readLocksSoon();
            break;
        }
        case QEvent::ApplicationDeactivate:
            insertHeld_ = false;
            break;
        case QEvent::ApplicationActivate:
            refreshLocks();
            break;
        default:
            break;
    }
    return false;
}

// One key reaches several receivers, and a burst of keys comes in one pass of the event loop;
// each read is a round trip to the X server, so one read a pass serves them all.
void QtStatusBar::readLocksSoon() {
    if (lockReadPending_) return;
    lockReadPending_ = true;
    QTimer::singleShot(0, this, [this] {
        lockReadPending_ = false;
        refreshLocks();
    });
}

void QtStatusBar::refreshLocks() {
    if (locks_.available()) {
        if (const auto state = locks_.read()) lockState_ = *state;
    }
    showKinds();
}

void QtStatusBar::showKinds() {
    for (int i = 0; i < kPanelCount; ++i) {
        bool on = true;
        switch (kinds_[i]) {
            case PanelKind::CapsLock:
                on = lockState_.caps;
                break;
            case PanelKind::NumLock:
                on = lockState_.num;
                break;
            case PanelKind::ScrollLock:
                on = lockState_.scroll;
                break;
            case PanelKind::KanaLock:
                on = lockState_.kana;
                break;
            case PanelKind::Insert:
                on = insertOn_;
                break;
            case PanelKind::Text:
            case PanelKind::Time:
            case PanelKind::Date:
                continue;
        }
        QLabel* label = row_->label(i + 1);
        if (label->isEnabled() != on) label->setEnabled(on);
    }
}

bool QtStatusBar::clockShown() const {
    for (int i = 0; i < kPanelCount; ++i) {
        if ((kinds_[i] == PanelKind::Time || kinds_[i] == PanelKind::Date) &&
            row_->isPanelVisible(i + 1))
            return true;
    }
    return false;
}

// While a clock panel is shown, one wakeup at the next minute; none while none is.
void QtStatusBar::aimClock() {
    if (!clockShown()) {
        clockTimer_->stop();
        return;
    }
    const qint64 intoMinute = QTime::currentTime().msecsSinceStartOfDay() % kMinuteMs;
    clockTimer_->start(static_cast<int>(kMinuteMs - intoMinute + kPastTheMinuteMs));
}

int QtStatusBar::clockWakeInMs() const {
    return clockTimer_->isActive() ? clockTimer_->remainingTime() : -1;
}

void QtStatusBar::refreshClock() {
    for (int i = 0; i < kPanelCount; ++i) {
        QString text;
        if (kinds_[i] == PanelKind::Time)
            text = QTime::currentTime().toString(QStringLiteral("H:mm"));
        else if (kinds_[i] == PanelKind::Date)
            text = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
        else
            continue;
        pending_[static_cast<std::size_t>(i)].waiting = false;  // the clock's own text wins
        row_->setText(i + 1, text);
    }
}

}  // namespace veldran
