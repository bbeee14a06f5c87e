// SPDX-License-Identifier: GPL-3.0-or-later

#include "qt/QtByteReadings.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMainWindow>
#include <QStringList>
#include <QTableWidget>
#include <algorithm>

#include "qt/SinkLink.h"

namespace veldran {

namespace {

const QString kTitle = QStringLiteral("データインスペクタ");

// The table of values. Ctrl+C copies here, not through the Edit menu's item of the same key,
// while the table has the keyboard.
class InspectorTable final : public QTableWidget {
public:
    explicit InspectorTable(QWidget* parent) : QTableWidget(0, 2, parent) {}

    // A lone line copies as its value; several lines, or all, as name and value with a tab
    // between, a line each.
    void copy(bool all) {
        QList<int> lines;
        if (all) {
            for (int r = 0; r < rowCount(); ++r) lines.push_back(r);
        } else {
            for (const QModelIndex& index : selectionModel()->selectedRows()) {
                lines.push_back(index.row());
            }
            if (lines.isEmpty() && currentRow() >= 0) lines.push_back(currentRow());
        }
        std::sort(lines.begin(), lines.end());
        if (lines.isEmpty()) return;
        const auto cell = [&](int r, int c) {
            const QTableWidgetItem* it = item(r, c);
            return it != nullptr ? it->text() : QString();
        };
        QStringList out;
        for (const int r : lines) {
            out.push_back(lines.size() == 1 && !all ? cell(r, 1) : cell(r, 0) + u'\t' + cell(r, 1));
        }
        QGuiApplication::clipboard()->setText(out.join(u'\n'));
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ShortcutOverride &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
            event->accept();
            return true;
        }
        return QTableWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Copy)) {
            copy(false);
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

// Only the user closes the dock this way: the program hides it.
class InspectorDock final : public QDockWidget {
public:
    InspectorDock(SinkLink& link, QWidget* parent) : QDockWidget(kTitle, parent), link_(link) {}

protected:
    void closeEvent(QCloseEvent* event) override {
        QDockWidget::closeEvent(event);
        link_.send([](WindowEvents& sink) { sink.inspectorClosed(); });
    }

private:
    SinkLink& link_;
};

}  // namespace

QtInspector::QtInspector(SinkLink& link, QMainWindow& frame) : link_(link), frame_(frame) {}

QtInspector::~QtInspector() = default;

void QtInspector::build() {
    auto* dock = new InspectorDock(link_, &frame_);
    dock->setObjectName(QStringLiteral("inspector"));
    // The desktop's own font, as the menus keep it: the window's is the grid's, a size larger.
    dock->setFont(QApplication::font(dock));
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    auto* table = new InspectorTable(dock);
    table->setObjectName(QStringLiteral("inspectorValues"));
    table->setAccessibleName(kTitle);
    table->setAccessibleDescription(QStringLiteral("カーソルの位置のバイトの読み方と値"));
    table->setHorizontalHeaderLabels({QStringLiteral("項目"), QStringLiteral("値")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setWordWrap(false);
    // Tab goes on to the next pane, as from every other; the arrow keys move within the table.
    table->setTabKeyNavigation(false);
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    auto* copyOne = new QAction(QStringLiteral("値をコピー(&C)"), table);
    copyOne->setShortcut(QKeySequence::Copy);
    copyOne->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copyOne, &QAction::triggered, table, [table] { table->copy(false); });
    auto* copyAll = new QAction(QStringLiteral("すべてコピー(&A)"), table);
    QObject::connect(copyAll, &QAction::triggered, table, [table] { table->copy(true); });
    table->addAction(copyOne);
    table->addAction(copyAll);
    table->setContextMenuPolicy(Qt::ActionsContextMenu);
    dock->setWidget(table);
    dock->hide();
    frame_.addDockWidget(Qt::RightDockWidgetArea, dock);
    // Wide enough for the longest name beside the longest value.
    const QFontMetrics metrics(table->font());
    const int width = metrics.horizontalAdvance(QStringLiteral("float64 BE")) +
                      metrics.horizontalAdvance(QStringLiteral("-1.7976931348623157e+308")) +
                      6 * metrics.averageCharWidth();
    table->setMinimumWidth(width);
    dock_ = dock;
    table_ = table;
    setRows(rows_);
}

void QtInspector::setShown(bool shown) {
    if (shown && dock_ == nullptr) build();
    if (dock_ != nullptr) dock_->setVisible(shown);
}

bool QtInspector::isShown() const {
    return dock_ != nullptr && !dock_->isHidden();
}

void QtInspector::setRows(std::span<const InspectorRow> rows) {
    if (table_ == nullptr) {
        rows_.assign(rows.begin(), rows.end());
        return;
    }
    if (table_->rowCount() != static_cast<int>(rows.size()))
        table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const InspectorRow& row = rows[static_cast<std::size_t>(r)];
        const QString texts[] = {QString::fromStdString(row.name),
                                 QString::fromStdString(row.value)};
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem* it = table_->item(r, c);
            if (it == nullptr) {
                it = new QTableWidgetItem();
                it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
                table_->setItem(r, c, it);
            }
            // Only what changed, so that a redraw with the same values costs the table nothing.
            if (it->text() != texts[c]) it->setText(texts[c]);
        }
    }
}

}  // namespace veldran
