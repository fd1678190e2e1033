/*
 * Lists the parts staff hold on loan, one page at a time. query_staff_stock copies the boxes into
 * filter_, keeps the print condition, sets the staff column's width and passes the offset to
 * show_staff_stock_page. That method reads one page through counter_ and fills the grid. The
 * counter keeps counting after the page is shown: its callbacks refresh the page label and show
 * the page at offset_ again. row_staff_ follows the grid's data rows from row 1 on, so the ledger
 * can open for a row's staff member. The previous and next buttons move offset_ by the page size
 * and query the boxes again.
 */
#include "stock/staff_loan_stock_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/paged_list.h"
#include "app_frame/wait_cursor.h"
#include "stock/indexed_toolbar.h"
#include "stock/stock_ledger_window.h"
#include "stock/stock_panels.h"
#include "stock/stock_views.h"
#include "storage/sliced_count.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>

namespace {

// Grid column of the staff member. query_staff_stock gives it width 80 when rows are grouped by
// staff and width 0 otherwise, so it only shows for grouped rows.
constexpr int kStaffColumn = 7;

} // namespace

StaffLoanStockWindow::StaffLoanStockWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StaffLoanStockWindow"));
    setWindowTitle(QStringLiteral("员工借还库存清单"));
    // The count goes on between events: its total follows on the label, and
    // a page shown waiting for its rows is read once they are counted.
    counter_ = make_list_counter(
        this,
        [this](qint64 total, bool final, int, int rows, int page_size) {
            // The third argument is unused. offset_ of the page on screen is passed instead, so
            // the label's range matches the rows shown.
            show_list_count(page_label_, next_, total, final, offset_, rows, page_size);
        },
        [this] { show_staff_stock_page(offset_); });

    staff_ = new QComboBox;
    staff_->setObjectName(QStringLiteral("员工名称"));
    staff_->setMinimumWidth(110);
    const auto box = [](const QString& name) {
        auto* b = new QLineEdit;
        b->setObjectName(name);
        b->setMinimumWidth(90);
        b->setMaximumWidth(160);
        return b;
    };
    name_ = box(QStringLiteral("配件名称"));
    model_ = box(QStringLiteral("配件型号"));
    code_ = box(QStringLiteral("配件编号"));
    group_ = new QCheckBox(QStringLiteral("员工分组"));
    group_->setObjectName(QStringLiteral("员工分组"));
    display_ = new QComboBox;
    display_->setObjectName(QStringLiteral("显示方式"));
    display_->addItems({QStringLiteral("显示全部"), QStringLiteral("显示库存为零"), QStringLiteral("显示库存不为零")});
    // The items must stay in the order of StockDisplay's values, because query_staff_stock casts
    // the combo index straight to StockDisplay.
    display_->setCurrentIndex(static_cast<int>(StockDisplay::NonZero));
    page_label_ = new QLabel;
    page_label_->setObjectName(QStringLiteral("标签_信息"));
    previous_ = new QPushButton(QStringLiteral("＜"));
    previous_->setObjectName(QStringLiteral("上一条按钮"));
    previous_->setMaximumWidth(32);
    next_ = new QPushButton(QStringLiteral("＞"));
    next_->setObjectName(QStringLiteral("下一条按钮"));
    next_->setMaximumWidth(32);
    // The toolbar has only the query entry, so its index is ignored and each query starts again at
    // offset 0.
    QToolBar* toolbar = make_indexed_toolbar(this, {u"查询"}, [this](int) { query_staff_stock(0); });

    auto* top = new QHBoxLayout;
    top->addWidget(toolbar);
    for (auto [caption, widget] : {std::pair<const char16_t*, QWidget*>{u"员工名称", staff_},
                                   {u"配件名称", name_}, {u"配件型号", model_}, {u"配件编号", code_}}) {
        top->addWidget(new QLabel(QString::fromUtf16(caption)));
        top->addWidget(widget);
    }
    top->addWidget(group_);
    top->addWidget(display_);
    top->addStretch();

    grid_ = make_list_grid();

    auto* bar = new QHBoxLayout;
    const QList<QPushButton*> buttons = add_stock_list_buttons(bar);
    bar->addStretch();
    bar->addWidget(page_label_);
    bar->addWidget(previous_);
    bar->addWidget(next_);
    price_panel_ = new StockPricePanel(true);
    // The same ygpjkc stock name is passed to open_stock_ledger, so the spread and the ledger read
    // the same stock.
    spread_panel_ = new StockSpreadPanel(QStringLiteral("ygpjkc"));
    lay_out_stock_list(this, top, grid_, bar, price_panel_, spread_panel_);

    for (QLineEdit* b : {name_, model_, code_})
        connect(b, &QLineEdit::returnPressed, this, [this] { query_staff_stock(0); });
    connect(previous_, &QPushButton::clicked, this, [this] { show_previous_page(); });
    connect(next_, &QPushButton::clicked, this, [this] { show_next_page(); });
    // The lambda reads the boxes at call time. The print heading uses kept_list_condition, which
    // query_staff_stock refreshes with keep_list_condition on each query.
    set_list_condition(grid_, [this] {
        return print_condition({{QStringLiteral("员工名称"), staff_->currentText()},
                                {QStringLiteral("配件名称"), name_->text()},
                                {QStringLiteral("配件型号"), model_->text()},
                                {QStringLiteral("配件编号"), code_->text()},
                                {QString(), display_->currentText()}});
    });
    // Both distribution actions show the spread of the current row's part. The heading joins the
    // title, the kept condition and the page label's text.
    connect_stock_list(this, grid_, buttons, price_panel_, spread_panel_,
                       {[this] { show_part_distribution(); }, [this] { show_part_distribution(); },
                        [this] { open_staff_stock_ledger(); },
                        [this] { return GridPrintHeading(windowTitle(), kept_list_condition(grid_), page_label_->text()); }});

    // A press on the grid always hides the price panel, but the spread panel only when it does not
    // stay.
    on_grid_press(grid_, [this] {
        price_panel_->hide();
        if (!spread_panel_->stays())
            spread_panel_->hide();
    });

    // Created.
    dock_page(this);
    // The last column has width 0 and stays hidden.
    set_up_grid(grid_, 22, 1, {90, 90, 120, 90, 80, 40, 70, 100, 0}, staff_stock_titles(),
                {1, 1, 1, 1, 1, 1, 2, 1, 1});
    fill_combo(QStringLiteral("ygsj"), staff_, QStringLiteral("MC"));
    // The all-staff entry carries data 0 at index 0. query_staff_stock treats index 0 as no staff
    // filter.
    staff_->insertItem(0, QStringLiteral("--全部--"), 0);
    staff_->setCurrentIndex(0);
    // This first query runs only after the combo is filled, so it starts with all staff selected.
    query_staff_stock(0);
}

void StaffLoanStockWindow::query_staff_stock(int offset)
{
    // The page's reading within the turn counts the condition's working out.
    counter_->begin_page_turn();
    StaffStockFilter filter;
    // Only a positive id filters. Qt's toLongLong returns 0 for text it cannot convert, so bad
    // item data also lists all staff.
    const qint64 staff = staff_->currentIndex() > 0 ? staff_->currentData().toLongLong() : 0;
    if (staff > 0)
        filter.staff_id = QString::number(staff);
    filter.name = name_->text();
    filter.model = model_->text();
    filter.code = code_->text();
    filter.group_by_staff = group_->isChecked();
    filter.display = static_cast<StockDisplay>(display_->currentIndex());
    // filter_ is what the counter's reshow reads, so a page shown again keeps this query's
    // condition even if the boxes have changed since.
    filter_ = filter;
    keep_list_condition(grid_);
    grid_->set_column_width(kStaffColumn, filter.group_by_staff ? 80 : 0);
    show_staff_stock_page(offset);
}

void StaffLoanStockWindow::show_staff_stock_page(int offset)
{
    WaitCursor wait;
    // Row 0 is the header and stays. Data rows are appended after it, so grid row r belongs to
    // row_staff_[r - 1].
    grid_->setRowCount(1);
    row_staff_.clear();
    // Both buttons stay disabled when the read fails; the counter is stopped and the grid keeps
    // only its header.
    previous_->setEnabled(false);
    next_->setEnabled(false);
    const int size = effective_page_size();
    offset_ = offset;
    const StaffStockPage page = read_staff_stock_page(*counter_, filter_, offset, size, counter_->take_page_turn_ms());
    if (!page.ok) {
        counter_->stop();
        return;
    }
    // The counter is told how many rows this page got, so it can finish or go on counting from
    // them.
    follow_sliced_page(*counter_, page, static_cast<int>(page.rows.size()), size);
    for (const QStringList& cells : page.rows)
        grid_->set_row_texts(grid_->append_row(), cells);
    row_staff_ = page.staff_ids;
    show_list_count(page_label_, next_, page.total, page.counted, offset, static_cast<int>(page.rows.size()), size);
    // Previous is enabled only when a full page lies before this one: with size 50, offset 50
    // enables it and offset 0 does not.
    previous_->setEnabled(offset >= size);
}

void StaffLoanStockWindow::show_previous_page()
{
    // The offset is clamped at 0: offset 30 with size 50 goes back to 0.
    query_staff_stock(std::max(0, offset_ - effective_page_size()));
}

void StaffLoanStockWindow::show_next_page()
{
    // There is no upper bound here. The next button is only enabled through show_list_count.
    query_staff_stock(offset_ + effective_page_size());
}

void StaffLoanStockWindow::show_part_distribution()
{
    // An empty id, for the header or for no row, opens the panel without a part.
    const QString part = current_row_id(grid_);
    if (part.isEmpty()) {
        spread_panel_->show();
        return;
    }
    spread_panel_->show_part(part);
}

void StaffLoanStockWindow::open_staff_stock_ledger()
{
    const int row = grid_->currentRow();
    const QString part = current_row_id(grid_);
    if (part.isEmpty())
        return;
    ::open_stock_ledger(part, QStringLiteral("ygpjkc"), QString(), row_staff_.value(row - 1));
}

void register_staff_loan_stock_window()
{
    // The factory ignores the request; each call builds a new window.
    register_window(QStringLiteral("StaffLoanStockWindow"),
                    [](const WindowRequest&) { return new StaffLoanStockWindow; });
}
