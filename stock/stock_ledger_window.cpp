/*
 * Builds the modal stock ledger dialog and the functions that open it. open_stock_ledger asks for
 * the date range through the replaceable asker, or a DateRangeDialog when none is set, then stores
 * the part, stock table, warehouse and staff member in the hand-over globals and opens the
 * registered window. The constructor reads those globals into one query, which it uses for both
 * the header and the grid rows, so they must be set before the window is created. The destructor
 * empties the part, warehouse and staff globals. Each row's hidden last column keeps a key from
 * which 查看单据 finds and opens the row's document.
 */
#include "stock/stock_ledger_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/data_grid.h"
#include "app_frame/date_range_dialog.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/open_document.h"
#include "stock/stock_panels.h"
#include "stock/stock_views.h"
#include "storage/database.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function-local static, so the asker exists on first use; while it is empty, open_stock_ledger
// falls back to the dialog.
std::function<void()>& range_asker()
{
    static std::function<void()> asker;
    return asker;
}

// A snapshot of the hand-over globals in query order. It is taken again at each call, so later
// changes to the globals reach the next query.
StockLedgerQuery handed_over_query()
{
    return {g_ledger_part_id, g_ledger_stock_table, g_ledger_warehouse_id, g_ledger_staff_id, g_date_range_from,
            g_date_range_to};
}

} // namespace

StockLedgerWindow::StockLedgerWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StockLedgerWindow"));
    header_ = new QLabel;
    header_->setObjectName(QStringLiteral("标签1"));
    grid_ = make_list_grid();
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("标签2"));
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* view = new QPushButton(QStringLiteral("查看单据"));
    view->setObjectName(QStringLiteral("查看单据"));
    auto* print = new QPushButton(QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("打印"));
    auto* excel = new QPushButton(QStringLiteral("导出"));
    excel->setObjectName(QStringLiteral("导出"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(view);
    bottom->addWidget(print);
    bottom->addWidget(excel);
    bottom->addStretch();
    bottom->addWidget(total_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);
    resize(720, 480);

    connect(view, &QPushButton::clicked, this, [this] { open_ledger_line_document(); });
    connect(print, &QPushButton::clicked, this, [this] { print_ledger(); });
    connect(excel, &QPushButton::clicked, this, [this] { export_ledger(); });
    connect(grid_, &DataGrid::double_clicked, this, [this] { open_ledger_line_document(); });
    connect(grid_, &DataGrid::header_clicked, this, [this](int column) { sort_by_column(column); });

    // Created.
    set_up_grid(grid_, 22, 1, {25, 150, 100, 70, 100, 70, 120, 0},
                {QStringLiteral("序"), QStringLiteral("往来单位/员工"), QStringLiteral("增加项目"),
                 QStringLiteral("增加数量"), QStringLiteral("减少项目"), QStringLiteral("减少数量"),
                 QStringLiteral("发生时间"), QString()},
                {2, 1, 1, 2, 1, 2, 1, 1});
    // The title ends with the part's MC field from pjsj, looked up by g_ledger_part_id.
    setWindowTitle(QStringLiteral("库存流水帐   ")
                   + read_field_by_key(QStringLiteral("pjsj"), QStringLiteral("MC"), g_ledger_part_id));
    header_->setText(stock_ledger_header(handed_over_query()));
    query_stock_ledger();
}

StockLedgerWindow::~StockLedgerWindow()
{
    // Only these three are emptied; the stock table and the date range keep their values after the
    // window closes.
    g_ledger_part_id.clear();
    g_ledger_warehouse_id.clear();
    g_ledger_staff_id.clear();
}

void StockLedgerWindow::query_stock_ledger()
{
    WaitCursor wait;
    // Row 0 stays; ledger rows are appended after it and numbered from 1 in column 0.
    grid_->setRowCount(1);
    const StockLedger ledger = ::query_stock_ledger(handed_over_query());
    int n = 0;
    for (const StockLedgerRow& r : ledger.rows)
        grid_->set_row_texts(grid_->append_row(),
                             {QString::number(++n), r.name, r.increase_kind, r.increase_quantity, r.decrease_kind,
                              r.decrease_quantity, r.date, r.key});
    total_->setText(ledger.total_text());
}

void StockLedgerWindow::open_ledger_line_document()
{
    const int row = grid_->currentRow();
    if (row < 1 || row > grid_->last_row())
        return;
    // The hidden column 7 holds a key "a|b". The first piece is a wxmx key whose DJID is looked
    // up, and the second piece is appended, so "57|3" opens the DJID of wxmx 57 followed by "|3".
    // A key without '|' opens an empty string.
    const QStringList parts = grid_->cell_text(row, 7).split(QLatin1Char('|'));
    if (parts.size() < 2) {
        open_document(QString());
        return;
    }
    const QString document = read_field_by_key(QStringLiteral("wxmx"), QStringLiteral("DJID"), parts[0]);
    open_document(document + QLatin1Char('|') + parts[1]);
}

void StockLedgerWindow::sort_by_column(int column)
{
    // Column 0 (序) is never sorted.
    if (column <= 0)
        return;
    // The direction comes from a global and flips after each sort, so the next header click, on
    // any column and in any ledger window, sorts the other way.
    sort_grid_rows(grid_, column, grid_->column_type(column), false, g_ledger_sort_direction == 1, 1);
    g_ledger_sort_direction = g_ledger_sort_direction == 0 ? 1 : 0;
    grid_->setFocus();
}

void StockLedgerWindow::print_ledger()
{
    show_grid_print_preview(grid_, {windowTitle().trimmed(), header_->text(), total_->text()}, this);
}

void StockLedgerWindow::export_ledger()
{
    export_grid_to_excel(grid_, this);
}

bool open_stock_ledger(const QString& part_id, const QString& stock_table, const QString& warehouse_id,
                       const QString& staff_id)
{
    // Only g_date_range_from decides the outcome: an empty start counts as cancelled, and then
    // nothing is handed over. A custom asker must therefore leave it empty on cancel.
    if (range_asker()) {
        range_asker()();
    } else {
        DateRangeDialog dialog;
        dialog.exec();
    }
    if (g_date_range_from.isEmpty())
        return false;
    g_ledger_part_id = part_id;
    g_ledger_stock_table = stock_table;
    g_ledger_warehouse_id = warehouse_id;
    g_ledger_staff_id = staff_id;
    // The window is opened modally, so this returns true only after the ledger has been closed.
    open_window(QStringLiteral("StockLedgerWindow"), WindowMode::Modal);
    return true;
}

void set_ledger_range_asker(std::function<void()> asker)
{
    range_asker() = std::move(asker);
}

void show_choose_part_hint()
{
    // Shows nothing when there is no main window or it has no balloon.
    if (MainWindow* main = MainWindow::instance(); main && main->balloon())
        main->balloon()->show_notice(QStringLiteral("请选择配件信息！"), QCursor::pos());
}

void register_stock_ledger_window()
{
    register_window(QStringLiteral("StockLedgerWindow"), [](const WindowRequest&) { return new StockLedgerWindow; });
}
