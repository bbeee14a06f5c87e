// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtDialogs.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QStyle>
#include <QTreeView>
#include <algorithm>
#include <cstdlib>

#include "qt/FocusReturn.h"
#include "qt/FontChoice.h"

namespace veldran {

namespace {

// Qt's own dialogs everywhere: a desktop's native ones would speak the desktop's language, and
// a native open dialog takes no new name.
constexpr QFileDialog::Options kFileDialogOptions = QFileDialog::DontUseNativeDialog;

// The widest text each column of the file list shows, as the list's model writes them: the
// size of a file, its kind and the time it changed, in the system's language.
int widestText(const QFontMetrics& metrics, const QStringList& samples) {
    int widest = 0;
    for (const QString& sample : samples)
        widest = std::max(widest, metrics.horizontalAdvance(sample));
    return widest;
}

QStringList sampleTexts(int column) {
    const QLocale locale = QLocale::system();
    switch (column) {
        case 1:  // 1,000 bytes is wider than any number of KiB, MiB...
            return {locale.formattedDataSize(1000), locale.formattedDataSize(1023 * 1024 + 1000),
                    locale.formattedDataSize((qint64{1023} << 20) + 1000000),
                    locale.formattedDataSize((qint64{1023} << 30) + 1000000000)};
        case 2:
            return {QCoreApplication::translate("QAbstractFileIconProvider", "Folder"),
                    QCoreApplication::translate("QAbstractFileIconProvider", "%1 File")
                        .arg(QStringLiteral("jpeg"))};
        case 3:
            return {locale.toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)),
                                    QLocale::ShortFormat)};
        default:
            return {};
    }
}

// The open dialog that also takes a name that does not exist yet and, as a save dialog does,
// asks before an existing file is taken. Its button says what it does, and it opens wide enough
// for what its list's columns show ("1,000 バイト", "2000/12/28 23:58") beside a name.
class OpenToSaveDialog final : public QFileDialog {
public:
    OpenToSaveDialog(QWidget* parent, const QString& title, const QString& folder)
        : QFileDialog(parent, title, folder) {
        setOptions(kFileDialogOptions);
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::AnyFile);
        setLabelText(QFileDialog::Accept, QStringLiteral("保存(&S)"));
    }

protected:
    void showEvent(QShowEvent* event) override {
        QFileDialog::showEvent(event);
        fitColumns();
    }

    void accept() override {
        const QStringList files = selectedFiles();
        // A folder is opened by the dialog itself.
        if (!files.isEmpty()) {
            const QFileInfo target(files.front());
            if (target.exists() && !target.isDir() && !replaceConfirmed(target)) return;
        }
        QFileDialog::accept();
    }

private:
    // Each column but the name's as wide as its heading and its widest text, and the dialog as
    // wide as they need beside a name of some length; never narrower than it opened.
    void fitColumns() {
        auto* list = findChild<QTreeView*>(QStringLiteral("treeView"));
        if (list == nullptr || list->model() == nullptr) return;
        QHeaderView* header = list->header();
        const QFontMetrics metrics(list->font());
        const int padding =
            2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) +
            list->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) +
            metrics.averageCharWidth() * 2;
        int columns = 0;
        for (int column = 1; column < header->count(); ++column) {
            const QString heading = list->model()->headerData(column, Qt::Horizontal).toString();
            const int width = std::max(widestText(metrics, sampleTexts(column)),
                                       metrics.horizontalAdvance(heading)) +
                              padding;
            if (header->sectionSize(column) < width) header->resizeSection(column, width);
            columns += header->sectionSize(column);
        }
        const int name = std::max(header->sectionSize(0), metrics.averageCharWidth() * 24);
        header->resizeSection(0, name);
        // What lies beside the list's columns: the side bar, the frames, the scroll bar.
        const int around = width() - list->viewport()->width();
        const int wanted = around + name + columns;
        if (wanted > width()) resize(wanted, height());
    }

    [[nodiscard]] bool replaceConfirmed(const QFileInfo& target) {
        // Qt's own question, so that it speaks the language of Qt's other texts.
        const QString question =
            QCoreApplication::translate("QFileDialog",
                                        "%1 already exists.\nDo you want to replace it?")
                .arg(target.fileName());
        return QMessageBox::warning(this, windowTitle(), question,
                                    QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No) == QMessageBox::Yes;
    }
};

// The dialog finds a font's style in its list by name, and a font without one by a generic name
// ("Normal") that a family may not have: DejaVu Sans Mono's upright style is "Book". It then
// takes the family's first style, which may be oblique, and OK would change the font. The preset
// names the style it is drawn in.
QFont withStyleName(QFont font) {
    if (font.styleName().isEmpty()) font.setStyleName(QFontInfo(font).styleName());
    return font;
}

// The font dialog of the grid: it offers the monospace families, at any size, and has no effects
// section: underline and strike-out stay as preset.
class GridFontDialog final : public QFontDialog {
public:
    GridFontDialog(const QFont& initial, QWidget* parent) : QFontDialog(parent) {
        setOption(QFontDialog::DontUseNativeDialog);
        setCurrentFont(withStyleName(initial));
        family_ = currentFont().family();
        style_ = currentFont().styleName();
        shape_ = shapeOf(family_, style_);
        // Queued: the dialog goes on choosing after it says the font changed, and only its
        // final choice is to be judged. Every such call then reads the font as it stands.
        connect(this, &QFontDialog::currentFontChanged, this, &GridFontDialog::keepShape,
                Qt::QueuedConnection);
        hideEffects();
        if (QListView* families = familyList()) {
            hideOtherFamilies(*families);
            // The list is filled again when the writing system changes.
            connect(families->model(), &QAbstractItemModel::modelReset, families,
                    [this, families] { hideOtherFamilies(*families); });
        }
    }

    void accept() override {
        // A family the list does not offer can still be preset.
        if (!isMonospace(currentFont().family())) {
            QApplication::beep();
            return;
        }
        QFontDialog::accept();
    }

private:
    // What a style is, whatever a family calls it: "Book", "Regular", "Roman" and "Medium" are
    // all upright, of about the normal weight; "Italic" and "Oblique" are both slanted (which
    // QFontDatabase::italic does not say of an oblique style).
    struct Shape {
        bool slanted = false;
        int weight = QFont::Normal;
        bool operator==(const Shape&) const = default;
    };
    [[nodiscard]] static Shape shapeOf(const QString& family, const QString& style) {
        return {QFontDatabase::font(family, style, 12).style() != QFont::StyleNormal,
                QFontDatabase::weight(family, style)};
    }

    // Another family keeps the style the user had: where it has no style of that name, the
    // dialog would take the family's first, which may be oblique (DejaVu Sans Mono's list
    // begins "Bold", "Bold Oblique", "Book", "Oblique"), and the grid would turn to it. Its style
    // of the same slant and the nearest weight is taken instead.
    void keepShape() {
        const QFont font = currentFont();
        const QString family = font.family();
        if (family == family_) {
            // The user's own choice of style; the same style again is the dialog repeating
            // itself, or a new size.
            if (font.styleName() != style_) shape_ = shapeOf(family, font.styleName());
            style_ = font.styleName();
            return;
        }
        family_ = family;
        style_ = font.styleName();
        if (shapeOf(family, style_) == shape_) return;
        QString nearest;
        int distance = 0;
        for (const QString& style : QFontDatabase::styles(family)) {
            const Shape shape = shapeOf(family, style);
            const int d = (shape.slanted != shape_.slanted ? 10000 : 0) +
                          std::abs(shape.weight - shape_.weight);
            if (nearest.isEmpty() || d < distance) {
                nearest = style;
                distance = d;
            }
        }
        if (nearest.isEmpty() || nearest == style_) return;
        QFont kept = QFontDatabase::font(family, nearest, font.pointSize());
        kept.setPointSizeF(font.pointSizeF());
        kept.setUnderline(font.underline());
        kept.setStrikeOut(font.strikeOut());
        setCurrentFont(kept);
        // As the dialog names it, which for an alias ("Monospace") may be no name at all.
        style_ = currentFont().styleName();
    }

    // The group of check boxes; the sample beside it keeps the height they shared.
    void hideEffects() {
        const QList<QGroupBox*> boxes = findChildren<QGroupBox*>();
        int height = 0;
        for (QGroupBox* box : boxes) {
            if (!box->findChild<QCheckBox*>()) continue;
            height = std::max(height, box->sizeHint().height());
            box->hide();
        }
        for (QGroupBox* box : boxes) {
            if (!box->findChild<QCheckBox*>()) box->setMinimumHeight(height);
        }
    }

    // The list whose rows are font families, beside the lists of styles and sizes.
    [[nodiscard]] QListView* familyList() const {
        const QStringList installed = QFontDatabase::families();
        for (QListView* list : findChildren<QListView*>()) {
            const QAbstractItemModel* model = list->model();
            if (model && model->rowCount() > 0 &&
                installed.contains(model->index(0, 0).data().toString())) {
                return list;
            }
        }
        return nullptr;
    }

    void hideOtherFamilies(QListView& list) {
        const QAbstractItemModel& model = *list.model();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QString family = model.index(row, 0).data().toString();
            auto known = monospace_.constFind(family);
            if (known == monospace_.cend()) known = monospace_.insert(family, isMonospace(family));
            list.setRowHidden(row, !*known);
        }
    }

    QHash<QString, bool> monospace_;
    QString family_;  // the family and style the dialog showed last
    QString style_;
    Shape shape_;  // the style to keep when the family changes: the one the user had
};

}  // namespace

QtDialogs::QtDialogs(QWidget& parent, const FontStyle& font) : parent_(parent), font_(font) {}

void QtDialogs::setFileDialogTitle(const std::string& title) {
    fileTitle_ = QString::fromUtf8(title);
}

std::optional<std::string> QtDialogs::chosen(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    lastFolder_ = QFileInfo(path).absolutePath();
    return QFile::encodeName(path).toStdString();
}

// Any name comes back, also one that does not exist: the program answers it with its own
// message, as it answers every file it cannot open.
std::optional<std::string> QtDialogs::showOpen() {
    const FocusReturn back(parent_);
    QFileDialog dialog(&parent_, fileTitle_, lastFolder_);
    dialog.setOptions(kFileDialogOptions);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return chosen(files.front());
}

std::optional<std::string> QtDialogs::showOpenToSave() {
    const FocusReturn back(parent_);
    OpenToSaveDialog dialog(&parent_, fileTitle_, lastFolder_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return chosen(files.front());
}

std::optional<std::string> QtDialogs::showSave() {
    const FocusReturn back(parent_);
    // Qt's save dialog asks before replacing an existing file unless told not to.
    return chosen(QFileDialog::getSaveFileName(&parent_, fileTitle_, lastFolder_, QString(),
                                               nullptr, kFileDialogOptions));
}

bool QtDialogs::showFont() {
    const FocusReturn back(parent_);
    GridFontDialog dialog(toQFont(font_), &parent_);
    if (dialog.exec() != QDialog::Accepted) return false;
    FontStyle picked = fontStyleFrom(dialog.currentFont(), font_.colour);
    // The dialog offers no effects and no colour: they stay as preset.
    picked.underline = font_.underline;
    picked.strikeOut = font_.strikeOut;
    font_ = picked;
    return true;
}

std::string QtDialogs::inputBox(const std::string& prompt, const std::string& title,
                                const std::string& defaultAnswer) {
    const FocusReturn back(parent_);
    bool ok = false;
    // The prompt's label names the answer box as its buddy, which makes an "&" an access key:
    // doubled, "&H" shows and reads as it is written.
    QString label = QString::fromUtf8(prompt);
    label.replace(u'&', QStringLiteral("&&"));
    const QString answer =
        QInputDialog::getText(&parent_, QString::fromUtf8(title), label, QLineEdit::Normal,
                              QString::fromUtf8(defaultAnswer), &ok);
    return ok ? answer.toUtf8().toStdString() : std::string();
}

}  // namespace veldran
