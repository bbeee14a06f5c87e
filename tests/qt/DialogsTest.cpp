// SPDX-License-Identifier: GPL-3.0-or-later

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

#include "platform/qt/FontChoice.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtTranslations.h"

namespace veldran::test {
namespace {

const QString kMono = QStringLiteral("Noto Sans Mono CJK JP");

bool installed(const QString& family) {
    return QFontDatabase::families().contains(family);
}

bool isJapanese(const QString& text) {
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
TEST_F(DialogFixture, AnInputBoxShowsItsPromptAsWritten) {
    const QString prompt = QStringLiteral("移動先のアドレスを入力してください。（&H で16進）");
    whenShown<QInputDialog>([&](QInputDialog& dialog) {
        QLabel* label = nullptr;
        for (QLabel* l : dialog.findChildren<QLabel*>())
            if (l->buddy() != nullptr) label = l;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name), prompt);
        // What the label draws: an "&&" is one "&", a lone "&" marks the next letter.
        EXPECT_EQ(label->text(),
                  QStringLiteral("移動先のアドレスを入力してください。（&&H で16進）"));
        EXPECT_EQ(QAccessible::queryAccessibleInterface(label->buddy())->text(QAccessible::Name),
                  prompt)
            << "the answer box is named by its label";
        dialog.reject();
    });
    EXPECT_EQ(dialogs.inputBox(prompt.toStdString(), "アドレスへ移動", "&H0"), "");
}

QString canonical(const QString& path) {
    return QDir(path).canonicalPath();
}

QLineEdit* nameEdit(QFileDialog& dialog) {
    return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

void typeName(QFileDialog& dialog, const QString& name) {
    QLineEdit* edit = nameEdit(dialog);
    ASSERT_NE(edit, nullptr);
    // The dialog follows typing into its name box only while the box has the focus.
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(edit->hasFocus());
    edit->clear();
    for (const QChar c : name) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            // What is not on the keyboard comes from the input method, as Japanese is typed.
            QInputMethodEvent composed;
            composed.setCommitString(QString(c));
            QApplication::sendEvent(edit, &composed);
        }
    }
}

void pressOpen(QFileDialog& dialog) {
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    ASSERT_NE(buttons, nullptr);
    QPushButton* open = buttons->button(QDialogButtonBox::Open);
    ASSERT_NE(open, nullptr);
    ASSERT_TRUE(open->isEnabled());
    open->click();
}

class OpenToSave : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        dialogs.setFileDialogTitle("ファイルの読込・保存");
    }

    [[nodiscard]] QString path(const QString& name) const {
        return QDir(dir.path()).filePath(name);
    }
    [[nodiscard]] std::string bytes(const QString& name) const {
        return QFile::encodeName(path(name)).toStdString();
    }
    void makeFile(const QString& name) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
};

TEST_F(OpenToSave, TakesANewNameAsItsBytesWithoutAQuestion) {
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ファイルの読込・保存"));
        EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
        dialog.setDirectory(dir.path());
        typeName(dialog, QStringLiteral("新規.bin"));
        pressOpen(dialog);
        EXPECT_FALSE(dialog.isVisible()) << "a name that does not exist yet is taken";
    });
    EXPECT_EQ(dialogs.showOpenToSave(), bytes(QStringLiteral("新規.bin")));
}

// The program's own "ファイルのオープン失敗" answers a name that does not exist, not the dialog.
TEST_F(OpenToSave, TheOpenDialogReturnsANameThatDoesNotExistWithoutAWordOfItsOwn) {
    makeFile(QStringLiteral("there.bin"));
    for (const QString& name : {QStringLiteral("missing.bin"), QStringLiteral("there.bin")}) {
        SCOPED_TRACE(name.toStdString());
        bool spoke = false;
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptOpen);
            dialog.setDirectory(dir.path());
            whenShown<QMessageBox>([&](QMessageBox& box) {
                spoke = true;
                box.reject();
            });
            typeName(dialog, name);
            pressOpen(dialog);
            if (dialog.isVisible()) dialog.reject();
        });
        EXPECT_EQ(dialogs.showOpen(), bytes(name));
        EXPECT_FALSE(spoke);
        // Nothing is asked or made: the open dialog only names a file.
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("missing.bin"))), false);
    }
}

TEST_F(OpenToSave, AsksBeforeAnExistingFileAndTakesItOnYes) {
    makeFile(QStringLiteral("old.bin"));
    bool asked = false;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        dialog.setDirectory(dir.path());
        whenShown<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            EXPECT_TRUE(box.text().contains(QStringLiteral("old.bin")));
            EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No)) << "Enter keeps the file";
            ASSERT_NE(box.button(QMessageBox::Yes), nullptr);
            box.button(QMessageBox::Yes)->click();
        });
        typeName(dialog, QStringLiteral("old.bin"));
        pressOpen(dialog);
    });
    EXPECT_EQ(dialogs.showOpenToSave(), bytes(QStringLiteral("old.bin")));
    EXPECT_TRUE(asked);
}

TEST_F(OpenToSave, NoToTheQuestionGoesBackToTheDialog) {
    makeFile(QStringLiteral("old.bin"));
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        dialog.setDirectory(dir.path());
        whenShown<QMessageBox>([](QMessageBox& box) {
            ASSERT_NE(box.button(QMessageBox::No), nullptr);
            box.button(QMessageBox::No)->click();
        });
        typeName(dialog, QStringLiteral("old.bin"));
        pressOpen(dialog);
        ASSERT_TRUE(dialog.isVisible()) << "still choosing";
        EXPECT_EQ(nameEdit(dialog)->text(), QStringLiteral("old.bin"));
        typeName(dialog, QStringLiteral("other.bin"));
        pressOpen(dialog);
    });
    EXPECT_EQ(dialogs.showOpenToSave(), bytes(QStringLiteral("other.bin")));
}

TEST_F(OpenToSave, AFolderNameOpensTheFolderWithoutAQuestion) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        dialog.setDirectory(dir.path());
        typeName(dialog, QStringLiteral("sub"));
        pressOpen(dialog);
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(canonical(dialog.directory().path()), canonical(path(QStringLiteral("sub"))));
        typeName(dialog, QStringLiteral("x.bin"));
        pressOpen(dialog);
    });
    EXPECT_EQ(dialogs.showOpenToSave(), bytes(QStringLiteral("sub/x.bin")));
}

TEST_F(OpenToSave, CancelGivesNothingAndEveryFileDialogOpensWhereTheLastChoiceWas) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        dialog.setDirectory(path(QStringLiteral("sub")));
        typeName(dialog, QStringLiteral("a.bin"));
        pressOpen(dialog);
    });
    ASSERT_EQ(dialogs.showOpenToSave(), bytes(QStringLiteral("sub/a.bin")));

    struct Case {
        const char* name;
        std::optional<std::string> (QtDialogs::*show)();
    };
    const Case cases[] = {
        {"open to save", &QtDialogs::showOpenToSave},
        {"open", &QtDialogs::showOpen},
        {"save", &QtDialogs::showSave},
        {"open to save again", &QtDialogs::showOpenToSave},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        whenShown<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(canonical(dialog.directory().path()), canonical(path(QStringLiteral("sub"))));
            // Where a cancelled dialog was left is not remembered.
            dialog.setDirectory(dir.path());
            dialog.reject();
        });
        EXPECT_EQ((dialogs.*c.show)(), std::nullopt);
    }
}

// The dialog's list of families, found by what it holds.
QListView* familyList(QFontDialog& dialog) {
    for (QListView* list : dialog.findChildren<QListView*>()) {
        const QAbstractItemModel* model = list->model();
        if (model && !model->match(model->index(0, 0), Qt::DisplayRole, kMono, 1, Qt::MatchExactly)
                          .isEmpty()) {
            return list;
        }
    }
    return nullptr;
}

// The dialog's size field: the line edit that takes only whole numbers.
QLineEdit* sizeEdit(QFontDialog& dialog) {
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
        if (qobject_cast<const QIntValidator*>(edit->validator())) return edit;
    return nullptr;
}

class GridFont : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        if (!installed(kMono)) GTEST_SKIP() << kMono.toStdString() << " is not installed";
        preset.family = kMono.toStdString();
        preset.pointSize = 12;
        preset.colour = 0x123456;
        dialogs.setFont(preset);
    }

    // Chooses `font` in the dialog, or only its family when a size is typed, and presses OK;
    // true when the dialog took it.
    bool choose(const QFont& font, const QString& typedSize = QString()) {
        bool closed = false;
        whenShown<QFontDialog>([&](QFontDialog& dialog) {
            dialog.setCurrentFont(font);
            EXPECT_EQ(dialog.currentFont().family(), font.family());
            if (!typedSize.isEmpty()) {
                QLineEdit* size = sizeEdit(dialog);
                ASSERT_NE(size, nullptr);
                size->selectAll();
                QTest::keyClicks(size, typedSize);
            }
            dialog.accept();
            closed = !dialog.isVisible();
            if (!closed) dialog.reject();
        });
        const bool took = dialogs.showFont();
        EXPECT_EQ(took, closed);
        return took;
    }

    FontStyle preset;
};

TEST_F(GridFont, OffersNoEffects) {
    whenShown<QFontDialog>([](QFontDialog& dialog) {
        const auto boxes = dialog.findChildren<QCheckBox*>();
        ASSERT_FALSE(boxes.isEmpty()) << "Qt's dialog has its underline and strike-out boxes";
        for (const QCheckBox* box : boxes) EXPECT_FALSE(box->isVisible());
        dialog.reject();
    });
    EXPECT_FALSE(dialogs.showFont());
    EXPECT_EQ(dialogs.font(), preset);
}

TEST_F(GridFont, EffectsAndColourComeBackAsPreset) {
    for (const bool underline : {false, true}) {
        for (const bool strikeOut : {false, true}) {
            SCOPED_TRACE(::testing::Message()
                         << "underline " << underline << ", strike-out " << strikeOut);
            preset.underline = underline;
            preset.strikeOut = strikeOut;
            dialogs.setFont(preset);
            whenShown<QFontDialog>([&](QFontDialog& dialog) {
                EXPECT_EQ(dialog.currentFont().underline(), underline);
                // Whatever the dialog's own effects say, they are not the user's choice.
                QFont font = dialog.currentFont();
                font.setUnderline(!underline);
                font.setStrikeOut(!strikeOut);
                dialog.setCurrentFont(font);
                dialog.accept();
            });
            ASSERT_TRUE(dialogs.showFont());
            EXPECT_EQ(dialogs.font().underline, underline);
            EXPECT_EQ(dialogs.font().strikeOut, strikeOut);
            EXPECT_EQ(dialogs.font().colour, preset.colour);
        }
    }
}

TEST_F(GridFont, OffersEveryMonospaceFamily) {
    struct Case {
        const char* family;
        bool offered;
    };
    const Case cases[] = {
        // Not marked fixed pitch: their double-width characters are a second pitch.
        {"Noto Sans Mono CJK JP", true},
        {"Noto Sans Mono CJK SC", true},
        // Fixed pitch; the Japanese comes from another font.
        {"DejaVu Sans Mono", true},
        {"Noto Mono", true},
        // Not marked fixed pitch either, but monospace.
        {"Noto Sans Mono", true},
        {"Noto Sans CJK JP", false},  // proportional Latin
        {"Noto Serif CJK JP", false},
        {"DejaVu Sans", false},
    };
    int seen = 0;
    whenShown<QFontDialog>([&](QFontDialog& dialog) {
        const auto check = [&](const char* when) {
            SCOPED_TRACE(when);
            QListView* list = familyList(dialog);
            ASSERT_NE(list, nullptr);
            const QAbstractItemModel* model = list->model();
            for (const Case& c : cases) {
                const QString family = QString::fromUtf8(c.family);
                const auto rows =
                    model->match(model->index(0, 0), Qt::DisplayRole, family, 1, Qt::MatchExactly);
                if (rows.isEmpty()) continue;  // not installed, or not of this writing system
                ++seen;
                EXPECT_EQ(!list->isRowHidden(rows.front().row()), c.offered) << c.family;
            }
        };
        check("any writing system");
        // The list is filled again for another writing system.
        auto* systems = dialog.findChild<QComboBox*>();
        ASSERT_NE(systems, nullptr);
        const int japanese =
            systems->findText(QFontDatabase::writingSystemName(QFontDatabase::Japanese));
        ASSERT_GE(japanese, 0);
        systems->setCurrentIndex(japanese);
        emit systems->activated(japanese);
        check("Japanese");
        dialog.reject();
    });
    EXPECT_FALSE(dialogs.showFont());
    // The project's own fonts: the CJK family and the two without Japanese, in both lists.
    EXPECT_GE(seen, 6);
}

TEST_F(GridFont, RefusesAProportionalFamily) {
    for (const char* family : {"DejaVu Sans", "Noto Sans CJK JP"}) {
        SCOPED_TRACE(family);
        if (!installed(QString::fromUtf8(family))) continue;
        EXPECT_FALSE(choose(QFont(QString::fromUtf8(family), 12)));
        EXPECT_EQ(dialogs.font(), preset);
    }
}

TEST_F(GridFont, TakesEverySizeAsChosenOrTyped) {
    for (const char* name : {"Noto Sans Mono CJK JP", "DejaVu Sans Mono", "Noto Mono"}) {
        const QString family = QString::fromUtf8(name);
        if (!installed(family)) {
            ADD_FAILURE() << name << " is not installed (scripts/deps.sh installs it)";
            continue;
        }
        for (const int size : {7, 8, 9, 10, 11, 13, 14, 15, 16, 18, 20, 25, 36, 72}) {
            SCOPED_TRACE(::testing::Message() << name << " " << size << " pt");
            ASSERT_TRUE(choose(QFont(family, size)));
            EXPECT_EQ(QString::fromStdString(dialogs.font().family), family);
            EXPECT_EQ(dialogs.font().pointSize, size);

            const QString typed = QString::number(size);
            ASSERT_TRUE(choose(QFont(family, size == 12 ? 13 : 12), typed));
            EXPECT_EQ(QString::fromStdString(dialogs.font().family), family);
            EXPECT_EQ(dialogs.font().pointSize, size) << "typed " << typed.toStdString();
        }
    }
}

TEST_F(GridFont, PresetWithTheGridsDefaultComesBackUnchanged) {
    preset = defaultFontStyle(parent);
    dialogs.setFont(preset);
    whenShown<QFontDialog>([&](QFontDialog& dialog) {
        EXPECT_EQ(dialog.currentFont().family().toStdString(), preset.family);
        EXPECT_EQ(dialog.currentFont().pointSizeF(), preset.pointSize);
        dialog.accept();
    });
    ASSERT_TRUE(dialogs.showFont());
    EXPECT_EQ(dialogs.font(), preset);
}

// Installs Qt's Japanese texts for one test, and takes them away after it.
class JapaneseQt : public DialogFixture {
protected:
    void SetUp() override {
        DialogFixture::SetUp();
        translator_ = loadQtTranslations(*QCoreApplication::instance(),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath));
        if (!translator_) GTEST_SKIP() << "Qt's Japanese texts (qt6-translations-l10n) are missing";
    }
    void TearDown() override {
        if (translator_) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
    }

private:
    QTranslator* translator_ = nullptr;
};

TEST_F(JapaneseQt, InputBoxButtons) {
    whenShown<QInputDialog>([](QInputDialog& dialog) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(buttons->button(QDialogButtonBox::Ok), nullptr);
        ASSERT_NE(buttons->button(QDialogButtonBox::Cancel), nullptr);
        // Japanese keeps "OK" as it is.
        EXPECT_EQ(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        EXPECT_TRUE(isJapanese(buttons->button(QDialogButtonBox::Cancel)->text()))
            << buttons->button(QDialogButtonBox::Cancel)->text().toStdString();
        dialog.reject();
    });
    EXPECT_EQ(dialogs.inputBox("アドレス", "移動", ""), "");
}

TEST_F(JapaneseQt, FileDialogAndItsQuestion) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile existing(QDir(dir.path()).filePath(QStringLiteral("old.bin")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    bool asked = false;
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        for (const auto label : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType,
                                 QFileDialog::Accept, QFileDialog::Reject}) {
            EXPECT_TRUE(isJapanese(dialog.labelText(label)))
                << dialog.labelText(label).toStdString();
        }
        dialog.setDirectory(dir.path());
        whenShown<QMessageBox>([&](QMessageBox& box) {
            asked = true;
            EXPECT_TRUE(isJapanese(box.text())) << box.text().toStdString();
            for (const auto button : {QMessageBox::Yes, QMessageBox::No}) {
                ASSERT_NE(box.button(button), nullptr);
                EXPECT_TRUE(isJapanese(box.button(button)->text()))
                    << box.button(button)->text().toStdString();
            }
            box.button(QMessageBox::No)->click();
        });
        typeName(dialog, QStringLiteral("old.bin"));
        pressOpen(dialog);
        dialog.reject();
    });
    EXPECT_EQ(dialogs.showOpenToSave(), std::nullopt);
    EXPECT_TRUE(asked);
}

TEST_F(JapaneseQt, FontDialogTitle) {
    whenShown<QFontDialog>([](QFontDialog& dialog) {
        EXPECT_TRUE(isJapanese(dialog.windowTitle())) << dialog.windowTitle().toStdString();
        dialog.reject();
    });
    EXPECT_FALSE(dialogs.showFont());
}

TEST(QtTranslations, MissingOrDamagedTextsLeaveQtsEnglish) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString empty = QDir(dir.path()).filePath(QStringLiteral("empty"));
    const QString damaged = QDir(dir.path()).filePath(QStringLiteral("damaged"));
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(QDir().mkpath(damaged));
    QFile file(QDir(damaged).filePath(QStringLiteral("qtbase_ja.qm")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_GT(file.write("not a catalogue of texts"), 0);
    file.close();

    struct Case {
        const char* name;
        QString folder;
    };
    const Case cases[] = {
        {"no such folder", QDir(dir.path()).filePath(QStringLiteral("missing"))},
        {"an empty folder", empty},
        {"a damaged catalogue", damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadQtTranslations(*QCoreApplication::instance(), c.folder), nullptr);
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    }
}

}  // namespace
}  // namespace veldran::test
