/*
 * Shows per-part movement totals for a date range in a list grid, optionally narrowed to one
 * movement kind and one part. The 查询 button and choosing a kind both run one query, which refills
 * the grid from row 1. The zero-width last column keeps each row's part ID, and a double click
 * hands it to the stock ledger. The list condition is captured at each query, so the print preview
 * labels the printout with the filters of the last query, not those now in the boxes.
 */
#include "stock/part_detail_stats_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/wait_cursor.h"
#include "stock/indexed_toolbar.h"
#include "stock/stock_ledger_window.h"
#include "stock/stock_panels.h"
#include "stock/stock_views.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

PartDetailStatsWindow::PartDetailStatsWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PartDetailStatsWindow"));
    setWindowTitle(QStringLiteral("配件明细统计"));

    QToolBar* toolbar = make_query_print_export_toolbar(this, [this](int index) { run_part_stats_toolbar(index); });
    from_ = make_list_date_box(QStringLiteral("日期框1"));
    to_ = make_list_date_box(QStringLiteral("日期框2"));
    kinds_ = new QComboBox;
    kinds_->setObjectName(QStringLiteral("组合框表名"));
    kinds_->setMinimumWidth(150);
    part_ = new QComboBox;
    part_->setObjectName(QStringLiteral("组合框货品"));
    part_->setMinimumWidth(160);
    auto* pick = new QToolButton;
    pick->setObjectName(QStringLiteral("配件选择"));
    pick->setText(QStringLiteral("…"));

    auto* panel = new QHBoxLayout;
    panel->addWidget(new QLabel(QStringLiteral("日期范围")));
    panel->addWidget(from_);
    panel->addWidget(new QLabel(QStringLiteral("－－")));
    panel->addWidget(to_);
    panel->addSpacing(10);
    panel->addWidget(kinds_);
    panel->addSpacing(10);
    panel->addWidget(new QLabel(QStringLiteral("配件信息")));
    panel->addWidget(part_);
    panel->addWidget(pick);
    panel->addStretch();

    grid_ = make_list_grid();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(toolbar);
    layout->addLayout(panel);
    layout->addWidget(grid_, 1);

    connect(pick, &QToolButton::clicked, this, [this] { pick_part(); });
    connect(grid_, &DataGrid::double_clicked, this, [this] { open_part_ledger_from_stats(); });

    // Created.
    dock_page(this);
    // The range defaults to the 30 days before the business date through that date, 31 days
    // counting both ends.
    to_->setDate(datetime_date(g_business_date));
    from_->setDate(to_->date().addDays(-30));
    // There are nine columns: a narrow blank lead column, seven captioned ones, and a zero-width
    // last column for the part ID that open_part_ledger_from_stats reads.
    set_up_grid(grid_, 22, 1, {15, 100, 120, 100, 80, 80, 80, 80, 0},
                {QString(), QStringLiteral("配件编号"), QStringLiteral("配件名称"), QStringLiteral("型号"),
                 QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额"),
                 QString()},
                {1, 1, 1, 1, 1, 2, 2, 2, 1});
    fill_combo(QStringLiteral("klb"), kinds_, QStringLiteral("MC"), movement_kind_condition());
    // Each kind loaded from klb gets the suffix 明细, so X becomes X明细; the all-kinds item is
    // inserted afterwards, so it does not get the suffix.
    for (int i = 0; i < kinds_->count(); ++i)
        kinds_->setItemText(i, kinds_->itemText(i) + QStringLiteral("明细"));
    // Data 0 marks no kind filter: query_part_movements passes an empty kind for any value not
    // above 0.
    kinds_->insertItem(0, QStringLiteral("所有明细单据"), 0);
    kinds_->setCurrentIndex(0);
    // The lambda runs when keep_list_condition is called at each query, so it records the boxes'
    // values at that moment.
    set_list_condition(grid_, [this] {
        return print_condition({{QStringLiteral("日期范围"), print_period(print_value(from_), print_value(to_))},
                                {QStringLiteral("单据类型"), print_value(kinds_)},
                                {QStringLiteral("配件信息"), print_value(part_)}});
    });
    // Choosing a kind reruns the query at once; changes to the dates or the part wait for 查询.
    connect(kinds_, &QComboBox::activated, this, [this] { query_part_movements(); });
}

void PartDetailStatsWindow::query_part_movements()
{
    const qint64 part = part_->currentData().toLongLong();
    const qint64 kind = kinds_->currentData().toLongLong();
    // Cutting the grid to one row clears the earlier results but keeps row 0, which is never
    // treated as a data row.
    grid_->setRowCount(1);
    keep_list_condition(grid_);
    WaitCursor wait;
    // An empty part box gives invalid data, which converts to 0. Like the all-kinds item, it then
    // sends an empty filter.
    const QList<PartMovement> parts = ::query_part_movements(
        date_to_text(make_datetime(from_->date()), 0), date_to_text(make_datetime(to_->date()), 1),
        part > 0 ? QString::number(part) : QString(), kind > 0 ? QString::number(kind) : QString());
    for (const PartMovement& m : parts)
        grid_->set_row_texts(grid_->append_row(),
                             {QString(), m.number, m.name, m.model, m.unit, quantity_text(m.quantity),
                              money_text(m.price), money_text(m.quantity * m.price), m.part_id});
    grid_->setFocus();
}

void PartDetailStatsWindow::run_part_stats_toolbar(int index)
{
    // Indices 0 and 2 belong to the toolbar's separators, so they fall to default and do nothing.
    switch (index) {
    case 1: query_part_movements(); break;
    case 3: print_stats(); break;
    case 4: export_stats(); break;
    default: break;
    }
}

void PartDetailStatsWindow::pick_part()
{
    // The global is set before each picker run, so a value left by another caller does not carry
    // over here.
    g_picker_fill_grid = 0;
    const QString id = run_picker(QStringLiteral("pjsj"));
    // An empty ID from the picker leaves the part box as it was.
    if (!id.isEmpty())
        show_part(id);
}

void PartDetailStatsWindow::show_part(const QString& part_id)
{
    show_record_in_combo(QStringLiteral("pjsj"), part_, part_id);
}

void PartDetailStatsWindow::open_part_ledger_from_stats()
{
    const int row = grid_->currentRow();
    // Row 0 and any position past the last data row, such as -1 when no cell is current, show the
    // hint instead of opening the ledger.
    if (row < 1 || row > grid_->last_row()) {
        show_choose_part_hint();
        return;
    }
    // The part ID comes from the last column, filled by query_part_movements.
    open_stock_ledger(grid_->cell_text(row, grid_->last_column()), QStringLiteral("pjkc"), QString(), QString());
}

void PartDetailStatsWindow::print_stats()
{
    // It uses the condition kept at the last query, so edits made to the boxes since then are not
    // printed.
    show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_)}, this);
}

void PartDetailStatsWindow::export_stats()
{
    export_grid_to_excel(grid_, this);
}

void register_part_detail_stats_window()
{
    // The factory ignores the request; each open creates a new window, which docks itself in its
    // constructor.
    register_window(QStringLiteral("PartDetailStatsWindow"),
                    [](const WindowRequest&) { return new PartDetailStatsWindow; });
}
