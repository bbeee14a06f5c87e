// SPDX-License-Identifier: GPL-3.0-or-later

// The grid's font dialog: every monospace family at every size, no effects, the preset kept.

#include <QScreen>

#include "qt/DialogFixture.h"

namespace veldran::test {
namespace {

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

bool isSlanted(const QString& family, const QString& style) {
    return QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal;
}

// Going from family to family through every monospace family installed, as a user clicks them
// in the list or types their names there, the style stays upright and of the weight it had
// (Regular, Book, Roman, Medium, whatever the family calls it), or bold where it was bold; never
// the oblique that a family's list may begin with. Typing passes through other families on the
// way ("D" is a symbol font, "DejaVu Sans" has other styles).
TEST_F(GridFont, KeepsTheStyleAcrossEveryMonospaceFamily) {
    for (const bool typed : {false, true}) {
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(std::string(typed ? "typed, " : "clicked, ") +
                         (bold ? "bold" : "regular"));
            preset.bold = bold;
            dialogs.setFont(preset);
            int families = 0;
            whenShown<QFontDialog>([&](QFontDialog& dialog) {
                QListView* list = familyList(dialog);
                ASSERT_NE(list, nullptr);
                list->setFocus();
                const QAbstractItemModel& model = *list->model();
                const int wanted = bold ? QFont::Bold : QFont::Normal;
                QStringList offered;
                for (int row = 0; row < model.rowCount(); ++row)
                    if (!list->isRowHidden(row)) offered << model.index(row, 0).data().toString();
                for (const QString& family : offered) {
                    SCOPED_TRACE(family.toStdString());
                    if (typed) {
                        list->keyboardSearch(QString());  // a search of its own
                        for (const QChar c : family) {
                            QTest::keyClick(list, c.toLatin1());
                            QCoreApplication::processEvents();
                        }
                    } else {
                        const auto rows = model.match(model.index(0, 0), Qt::DisplayRole, family, 1,
                                                      Qt::MatchExactly);
                        ASSERT_FALSE(rows.isEmpty());
                        list->setCurrentIndex(rows.front());
                    }
                    QCoreApplication::processEvents();
                    QCoreApplication::processEvents();
                    const QFont font = dialog.currentFont();
                    ASSERT_EQ(font.family(), family);
                    ++families;
                    // The family's upright style nearest the weight wanted, by the font database.
                    int nearest = -1;
                    for (const QString& style : QFontDatabase::styles(family)) {
                        if (isSlanted(family, style)) continue;
                        const int weight = QFontDatabase::weight(family, style);
                        if (nearest < 0 || std::abs(weight - wanted) < std::abs(nearest - wanted))
                            nearest = weight;
                    }
                    if (nearest < 0) continue;  // no upright style at all
                    EXPECT_FALSE(isSlanted(family, font.styleName()))
                        << font.styleName().toStdString();
                    EXPECT_EQ(QFontDatabase::weight(family, font.styleName()), nearest)
                        << font.styleName().toStdString();
                    EXPECT_EQ(font.pointSize(), 12);
                }
                dialog.reject();
            });
            EXPECT_FALSE(dialogs.showFont());
            // The project's own: the CJK family, DejaVu Sans Mono (upright "Book"), Noto Mono.
            EXPECT_GE(families, 3);
        }
    }
}

// A style the user chose is the one kept: oblique DejaVu Sans Mono becomes italic Nimbus Mono
// PS, which names its slanted style otherwise, and bold stays bold.
TEST_F(GridFont, KeepsTheStyleTheUserChose) {
    const QString dejaVu = QStringLiteral("DejaVu Sans Mono");
    // Named with its foundry where two foundries give it ("Nimbus Mono PS [urw]").
    QString nimbus;
    for (const QString& family : QFontDatabase::families())
        if (family.startsWith(QStringLiteral("Nimbus Mono PS"))) nimbus = family;
    if (!installed(dejaVu) || nimbus.isEmpty()) GTEST_SKIP() << "DejaVu or Nimbus missing";
    whenShown<QFontDialog>([&](QFontDialog& dialog) {
        QListView* families = familyList(dialog);
        ASSERT_NE(families, nullptr);
        const auto pick = [&](QListView& list, const QString& text) {
            const auto rows = list.model()->match(list.model()->index(0, 0), Qt::DisplayRole, text,
                                                  1, Qt::MatchExactly);
            ASSERT_FALSE(rows.isEmpty()) << text.toStdString();
            list.setCurrentIndex(rows.front());
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        };
        // The list whose rows are the family's styles.
        const auto styleList = [&]() -> QListView* {
            const QStringList styles = QFontDatabase::styles(dialog.currentFont().family());
            for (QListView* list : dialog.findChildren<QListView*>()) {
                if (list != families && list->model()->rowCount() == styles.size() &&
                    styles.contains(list->model()->index(0, 0).data().toString()))
                    return list;
            }
            return nullptr;
        };
        const struct {
            const char* style;
            const char* after;
        } cases[] = {{"Oblique", "Italic"}, {"Bold Oblique", "Bold Italic"}, {"Bold", "Bold"}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.style);
            pick(*families, dejaVu);
            QListView* styles = styleList();
            ASSERT_NE(styles, nullptr);
            pick(*styles, QString::fromUtf8(c.style));
            ASSERT_EQ(dialog.currentFont().styleName(), QString::fromUtf8(c.style));
            pick(*families, nimbus);
            EXPECT_EQ(dialog.currentFont().styleName(), QString::fromUtf8(c.after));
        }
        dialog.reject();
    });
    EXPECT_FALSE(dialogs.showFont());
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

// What the README and the code say of the default: at 96 DPI the whole size nearest 10.5 pt whose
// glyphs fill their cells is 12 pt, cells 8 px wide; 10 and 11 pt leave gaps.
TEST_F(GridFont, TheDefaultIsTwelvePointAt96Dpi) {
    if (QGuiApplication::primaryScreen()->logicalDotsPerInch() != 96)
        GTEST_SKIP() << "the screen is not at 96 DPI";
    const FontStyle chosen = defaultFontStyle();
    EXPECT_EQ(QString::fromStdString(chosen.family), kMono);
    EXPECT_EQ(chosen.pointSize, 12);
    EXPECT_EQ(QFontMetricsF(toQFont(chosen)).horizontalAdvance(u' '), 8.0);
    for (const int points : {10, 11}) {
        QFont nearer(kMono);
        nearer.setPointSize(points);
        EXPECT_FALSE(keepsGridExact(nearer)) << points << " pt";
    }
}

TEST_F(GridFont, PresetWithTheGridsDefaultComesBackUnchanged) {
    preset = defaultFontStyle();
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

}  // namespace
}  // namespace veldran::test
