/*
 * A page docked in the main window that lists the posted sums of the income and expense subjects
 * over a date range. query reads every kjkm row under 6051 and 6402 in code order. Each class row
 * opens a red group row, and every other row adds its sum for the range. Rows that sum to zero are
 * left out. The running total is written into the group row when the next group starts or the list
 * ends. Double-clicking a subject asks for a date range again through the shared helper and opens
 * that subject's ledger.
 */
#include "finance/income_expense_list_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "documents/posting_rules.h"
#include "finance/account_books.h"
#include "finance/finance_ui.h"
#include "storage/database.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The text colour of the two group rows, so they stand apart from the subjects.
const QColor kGroupColour(Qt::red);
// The hidden column holding kjkm.ID; open_subject_ledger reads it, and group rows leave it empty.
constexpr int kIdColumn = 3;

} // namespace

IncomeExpenseListWindow::IncomeExpenseListWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IncomeExpenseListWindow"));
    setWindowTitle(QStringLiteral("日常收支列表"));

    toolbar_ = make_numbered_toolbar(this, QStringLiteral("工具条1"),
                                     {{}, {QStringLiteral("查询"), QStringLiteral("查询数据")}, {},
                                      {QStringLiteral("打印"), QStringLiteral("打印列表")},
                                      {QStringLiteral("导出"), QStringLiteral("导出Excel")}},
                                     [this](int index) { fill_income_expense_list(index); });
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("外形框2"));
    from_ = make_date_box(panel, QStringLiteral("日期框1"));
    to_ = make_date_box(panel, QStringLiteral("日期框2"));
    auto* range = new QHBoxLayout(panel);
    range->addWidget(new QLabel(QStringLiteral("日期范围"), panel));
    range->addWidget(from_);
    range->addWidget(new QLabel(QStringLiteral("－－"), panel));
    range->addWidget(to_);
    range->addStretch(1);

    grid_ = make_list_grid(this, QStringLiteral("高级表格1"));
    connect(grid_, &DataGrid::double_clicked, this, [this] { open_subject_ledger(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar_);
    layout->addWidget(panel);
    layout->addWidget(grid_, 1);
    init_income_expense_list();
}

void IncomeExpenseListWindow::init_income_expense_list()
{
    dock_page(this);
    const QDate day = business_day();
    // The first range starts on the first of the business day's month.
    from_->setDate(QDate(day.year(), day.month(), 1));
    // The end of the first range: the business day.
    to_->setDate(day);
    set_up_grid(grid_, 22, 1, {100, 200, 100, 0},
                {QStringLiteral("收/支"), QStringLiteral("收支名称"), QStringLiteral("金额"), QStringLiteral("ID")});
    // The condition is built from the date boxes when asked for. query keeps it with
    // keep_list_condition, and printing uses the kept one, so a print shows the range that was
    // queried even if the boxes were changed since.
    set_list_condition(grid_, [this] {
        return print_condition({{QStringLiteral("日期范围"), print_period(print_value(from_), print_value(to_))}});
    });
    fill_income_expense_list(1);
}

void IncomeExpenseListWindow::fill_income_expense_list(int index)
{
    // Indexes 0 and 2 are separators and do nothing.
    if (index == 1)
        query();
    else if (index == 3)
        show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_)}, this);
    else if (index == 4)
        export_grid_to_excel(grid_, this);
}

void IncomeExpenseListWindow::query()
{
    // Cuts the grid back to its title row, so each query replaces the earlier list.
    grid_->setRowCount(1);
    keep_list_condition(grid_);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,MC,BH from kjkm where BH like '6051%' or BH like '6402%' order by BH"))) {
        show_db_error(QStringLiteral("kjkm"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    const QString from = from_->date().toString(QStringLiteral("yyyy-MM-dd"));
    // The end text carries 23:59 so the range reaches into the last day instead of stopping at its
    // start; the start needs no time.
    const QString to = to_->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59");
    double total = 0;
    int group_row = 0;
    // Remembers the group row's index so close_group can write the total into it later.
    auto start_group = [&](const QString& caption) {
        group_row = grid_->append_row();
        grid_->set_row_texts(group_row, {caption, QString(), QString(), QString()});
        grid_->set_range_foreground(group_row, 0, group_row, kIdColumn, kGroupColour);
    };
    auto close_group = [&] {
        // The first close_group runs before any group exists (group_row is still 0), so it only
        // resets the total.
        if (group_row > 0)
            grid_->set_cell_text(group_row, 2, two_decimal_text(total));
        total = 0;
    };
    while (rs.next()) {
        const QString id = rs.text(0);
        const QString code = rs.text(2);
        // Because the rows are ordered by BH, a class row comes before its subjects, as in 6051,
        // 605101, 605102, 6402, 640201. So each class row first closes the previous group and then
        // opens its own.
        if (code == QStringLiteral("6051")) {
            close_group();
            start_group(QStringLiteral("收  入"));
        } else if (code == QStringLiteral("6402")) {
            close_group();
            start_group(QStringLiteral("支  出"));
        } else {
            const QString amount = sum_subject_postings(id, from, to);
            const double value = text_to_number(amount);
            total += value;
            // The threshold drops sums that are zero up to rounding. Such a tiny value is still
            // added to the group total.
            if (std::fabs(value) > 0.0000001)
                grid_->set_row_texts(grid_->append_row(), {QString(), rs.text(1), amount, id});
        }
    }
    // The last group has no following class row to close it, so it is closed here.
    close_group();
    grid_->set_read_only(1, 0, grid_->last_row(), kIdColumn);
}

void IncomeExpenseListWindow::open_subject_ledger()
{
    const int row = grid_->currentRow();
    if (row < 1)
        return;
    const QString id = grid_->cell_text(row, kIdColumn);
    // Group rows carry no ID, so this check keeps a double-click on them from opening a ledger.
    if (!is_record_id(id))
        return;
    open_ledger_of_account(id, this);
}

void register_income_expense_list_window()
{
    register_window(QStringLiteral("IncomeExpenseListWindow"),
                    [](const WindowRequest&) { return new IncomeExpenseListWindow; });
}
