/*
 * Builds the shared list dialog: a numbered toolbar across the top, then below it a fixed-width
 * navigation grid beside a column holding an optional search panel over the list grid. Both grids
 * use row 0 as a header and keep a key in their last column. When the current navigation row moves
 * to another data row, the frame calls the subclass's navigation_row_changed. The sort, delete,
 * export and print helpers work on the list grid and use navigation_key to name the table.
 */
#include "admin/appliance_list_frame.h"

#include "admin/appliance_grid.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/prompt.h"
#include "app_frame/spreadsheet_export.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The grid's fixed width. Its first column takes 126 of it, and the key column gets width 0.
constexpr int kNavigationWidth = 130;

} // namespace

ApplianceListFrame::ApplianceListFrame(const QString& title, const QStringList& toolbar_captions,
                                       const QList<std::function<void()>>& toolbar_actions, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(title);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(9);
    setFont(font);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QList<ToolbarItem> items;
    for (const QString& caption : toolbar_captions)
        items.append(ToolbarItem(caption, caption == QStringLiteral("导出") ? QStringLiteral("导出数据") : QString()));
    toolbar_ = make_numbered_toolbar(this, QStringLiteral("工具条1"), items, [toolbar_actions](int index) {
        // An index past the action list or an empty action, such as a separator, does nothing.
        if (index < toolbar_actions.size() && toolbar_actions[index])
            toolbar_actions[index]();
    });
    outer->addWidget(toolbar_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 4);
    body->setSpacing(2);
    navigation_ = new DataGrid(this);
    navigation_->setObjectName(QStringLiteral("高级表格_导航"));
    navigation_->setFixedWidth(kNavigationWidth);
    body->addWidget(navigation_);
    right_ = new QVBoxLayout;
    right_->setSpacing(0);
    list_ = new DataGrid(this);
    list_->setObjectName(QStringLiteral("高级表格2"));
    right_->addWidget(list_, 1);
    body->addLayout(right_, 1);
    outer->addLayout(body, 1);

    // Moves within the same row, onto the header row 0, or to no row (-1) do not refill the list.
    connect(navigation_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous_row, int) {
        if (row != previous_row && row >= 1)
            navigation_row_changed();
    });
}

void ApplianceListFrame::set_search_panel(QWidget* panel)
{
    // Index 0 places the panel above the list, which was added first.
    right_->insertWidget(0, panel);
}

void ApplianceListFrame::build_navigation(const QString& header, const QList<QPair<QString, QString>>& rows)
{
    // Signals are blocked so that rebuilding the grid does not reach navigation_row_changed. The
    // caller selects a row afterwards, which does fire it.
    const QSignalBlocker quiet(navigation_);
    set_up_grid(navigation_, 22, 1, {kNavigationWidth - 4, 0}, {header, QString()});
    navigation_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    for (const auto& [caption, key] : rows)
        navigation_->set_row_texts(navigation_->append_row(), {caption, key});
}

QString ApplianceListFrame::navigation_key() const
{
    const int row = navigation_->currentRow();
    // The key sits in the zero-width last column, so the visible caption can change without
    // affecting the lookup.
    return row >= 1 ? navigation_->cell_text(row, navigation_->last_column()) : QString();
}

QString ApplianceListFrame::current_id() const
{
    const int row = list_->currentRow();
    return row >= 1 ? list_->cell_text(row, list_->last_column()) : QString();
}

void ApplianceListFrame::show_header_mark(const QString& mark)
{
    if (mark.isEmpty())
        return;
    for (int c = 0; c < list_->columnCount(); ++c) {
        const QString title = list_->cell_text(0, c);
        // A mark matches a column whose title followed by an arrow equals it: mark "品牌名称△"
        // relabels the column titled "品牌名称".
        if (title + QStringLiteral("△") == mark || title + QStringLiteral("▽") == mark)
            list_->set_cell_text(0, c, mark);
    }
}

void ApplianceListFrame::show_list_rows(const QList<QStringList>& rows)
{
    // Row 0 keeps the header, so three rows of data make a grid of four rows.
    list_->setRowCount(1 + static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        list_->set_row_texts(i + 1, rows[i]);
}

void ApplianceListFrame::sort_and_store(int column, int& direction, const QList<SortField>& fields)
{
    // A click outside the columns, such as -1, is ignored.
    if (column < 0 || column >= list_->columnCount())
        return;
    // The sort is done in memory. Direction 1 sorts ascending, and any other value sorts
    // descending.
    sort_grid_rows(list_, column, list_->column_type(column), false, direction == 1, 1);
    QCoreApplication::processEvents();
    // The flip makes the next click sort the other way: after an ascending sort, 1 becomes 0.
    direction = direction == 0 ? 1 : 0;
    list_->setFocus();
    // The header text is mapped to its sort field before the clause is written, so a clause is
    // stored only when a navigation key exists.
    const QString field = sort_field_of_header(list_->cell_text(0, column), fields);
    const QString key = navigation_key();
    if (!key.isEmpty())
        write_list_order(key, stored_sort_clause(field, direction == 1));
}

bool ApplianceListFrame::delete_current(const std::function<bool(const QString& id)>& remove)
{
    const QString id = current_id();
    // Without a current data row or a selected table, nothing is asked and false is returned.
    if (id.isEmpty() || navigation_key().isEmpty())
        return false;
    if (!ask_question(QStringLiteral("确定删除吗?"), QString(), QuestionButtons::OkCancel, this))
        return false;
    // When the removal fails, the row stays in the list.
    if (!remove(id))
        return false;
    list_->removeRow(list_->currentRow());
    return true;
}

void ApplianceListFrame::export_list()
{
    export_grid_to_excel(list_, this);
}

void ApplianceListFrame::print_list()
{
    const int row = navigation_->currentRow();
    // The navigation caption is trimmed, so "  厂家品牌" prints as "厂家品牌". With no row the window
    // title is used instead.
    show_grid_print_preview(list_, row >= 1 ? navigation_->cell_text(row, 0).trimmed() : windowTitle(), this);
}
