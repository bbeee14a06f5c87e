// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once
// Real dialogs answered from inside their event loops, for the dialogs' tests.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontMetricsF>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qt/FontChoice.h"
#include "qt/QtDialogs.h"
#include "qt/QtTranslations.h"

namespace veldran::test {

inline const QString kMono = QStringLiteral("Noto Sans Mono CJK JP");

inline bool installed(const QString& family) {
    return QFontDatabase::families().contains(family);
}

inline bool isJapanese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF)) return true;
    }
    return false;
}

// Real dialogs, answered from inside their event loops. A dialog still waiting after a while
// fails the test and is closed, so that a missing answer cannot hang the run.
class DialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(&watchdog_, &QTimer::timeout, [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QDialog*>(window);
                if (!dialog || !dialog->isVisible()) continue;
                const auto* box = qobject_cast<QMessageBox*>(dialog);
                ADD_FAILURE() << dialog->metaObject()->className() << " left waiting"
                              << (box ? ": " + box->text().toStdString() : std::string());
                dialog->reject();
            }
        });
        watchdog_.start(10000);
    }

    // Runs `answer` on the next window of type T to show, while it is shown.
    template <class T>
    void whenShown(std::function<void(T&)> answer) {
        auto* poll = new QTimer(&answers_);
        QObject::connect(poll, &QTimer::timeout, [poll, answer] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                auto* shown = qobject_cast<T*>(window);
                if (!shown || !shown->isVisible()) continue;
                poll->stop();
                poll->deleteLater();
                answer(*shown);
                return;
            }
        });
        poll->start(10);
    }

    QWidget parent;
    QtDialogs dialogs{parent, FontStyle{}};

private:
    QObject answers_;  // answers still pending go with the test
    QTimer watchdog_;
};

// A prompt's "&" is text, not an access key: on screen and to a screen reader it reads as
// written.

}  // namespace veldran::test
