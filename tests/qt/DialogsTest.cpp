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
#include <QHeaderView>
#include <QInputDialog>
#include <QInputMethodEvent>
#include <QIntValidator>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qt/DialogFixture.h"
#include "qt/FontChoice.h"
#include "qt/QtDialogs.h"
#include "qt/QtTranslations.h"

namespace veldran::test {
namespace {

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

// A user saving a file is asked to save one: the button reads 保存, and every column of the list
// shows its heading whole, the sizes and times their texts too (a size of 1,000 bytes, the time
// a file changed). A kind comes from the MIME database, of any length, and may be cut.
TEST_F(OpenToSave, ItsButtonSaysSaveAndItsColumnsShowTheirTextsWhole) {
    {
        QFile file(path(QStringLiteral("thousand.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(1000, 'x')), 1000);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    whenShown<QFileDialog>([&](QFileDialog& dialog) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Open)->text(), QStringLiteral("保存(&S)"));
        dialog.setDirectory(dir.path());
        auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        const QAbstractItemModel& model = *list->model();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.rowCount(list->rootIndex()) == 2; }));
        const QFontMetrics metrics(list->font());
        const QHeaderView& header = *list->header();
        // What the list's cells keep for their text besides it: a margin on either side.
        const int margins = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
        for (int column = 0; column < header.count(); ++column) {
            const QString heading = model.headerData(column, Qt::Horizontal).toString();
            SCOPED_TRACE(heading.toStdString());
            EXPECT_LE(metrics.horizontalAdvance(heading), header.sectionSize(column));
            if (column != 1 && column != 3) continue;
            for (int row = 0; row < 2; ++row) {
                const QString text = model.index(row, column, list->rootIndex()).data().toString();
                EXPECT_LE(metrics.horizontalAdvance(text) + margins, header.sectionSize(column))
                    << text.toStdString();
            }
        }
        EXPECT_LE(dialog.frameGeometry().width(), dialog.screen()->availableGeometry().width());
        dialog.reject();
    });
    EXPECT_EQ(dialogs.showOpenToSave(), std::nullopt);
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
