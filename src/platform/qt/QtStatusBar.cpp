// SPDX-License-Identifier: GPL-3.0-or-later

#include "platform/qt/QtStatusBar.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTime>
#include <QTimer>

#include "platform/qt/PanelRow.h"

namespace veldran {

namespace {

constexpr int kRefreshMs = 500;

// What a screen reader says of the panels that hold bare numbers; the others' texts say it.
struct PanelDescription {
    int panel;
    const char16_t* text;
};
constexpr PanelDescription kDescriptions[] = {
    {9, u"ポインタ位置のアドレス（16進）"},
    {10, u"表示位置（先頭行/1行のバイト数）"},
    {11, u"ポインタ位置の値（16進）"},
    {12, u"ポインタ位置の値（10進）"},
};

}  // namespace

QtStatusBar::QtStatusBar(QStatusBar& bar)
    : bar_(bar), row_(new PanelRow(&bar)), timer_(new QTimer(this)) {
    kinds_.fill(PanelKind::Text);
    bar_.setObjectName(QStringLiteral("sBar"));
    bar_.setAccessibleName(QStringLiteral("ステータス"));
    bar_.setAccessibleDescription(QStringLiteral("ステータスバー"));
    bar_.setSizeGripEnabled(false);
    bar_.addPermanentWidget(row_, 1);
    for (const PanelDescription& d : kDescriptions)
        row_->label(d.panel)->setAccessibleDescription(QString::fromUtf16(d.text));

    connect(timer_, &QTimer::timeout, this, [this] {
        refreshLocks();
        refreshClock();
    });
    timer_->start(kRefreshMs);
    if (locks_.available()) lockState_ = locks_.read().value_or(LockState{});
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
    if (valid(panel)) row_->setPanelVisible(panel, visible);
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
            readLocksSoon();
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
