/*
 * Builds the staff payroll query page: a top bar with year, month, scope and kind choices and
 * action buttons, a main grid, and tabs for a salary line's commission orders and attendance
 * deductions. Searching fills the main grid with salary documents (summary) or salary lines
 * (detail) for the typed month, and remembers that year and month. In detail mode, moving to a row
 * loads that employee's order and attendance lists for the remembered month. The employee is read
 * from the grid's hidden last column. The period label is recomputed whenever the year or month
 * text changes.
 */
#include "staff/payroll_query_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/wait_cursor.h"
#include "staff/payroll_query.h"
#include "staff/payroll_sheet.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These are indexes into g_settings: the first gives the cutoff day for the period label, the
// second the setting passed to payroll_line_date_field.
constexpr int kCutoffSetting = 25;
constexpr int kDateFieldSetting = 14;

// Appends one grid row per result row. Row 0 is the header, so rows from 1 on are locked only when
// at least one data row was added.
void fill_grid(DataGrid* grid, const PayrollQueryRows& rows)
{
    for (const QStringList& row : rows)
        grid->set_row_texts(grid->append_row(), row);
    if (grid->last_row() >= 1)
        grid->set_read_only(1, 0, grid->last_row(), grid->last_column());
}

} // namespace

PayrollQueryWindow::PayrollQueryWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PayrollQueryWindow"));
    setWindowTitle(QStringLiteral("员工工资查询"));

    auto* bar = new QWidget(this);
    bar->setFixedHeight(80);
    year_ = new QLineEdit(bar);
    year_->setObjectName(QStringLiteral("统计年份"));
    year_->setFixedWidth(60);
    month_ = new QLineEdit(bar);
    month_->setObjectName(QStringLiteral("统计月份"));
    month_->setFixedWidth(40);
    period_label_ = new QLabel(bar);
    period_label_->setObjectName(QStringLiteral("日期段标签"));
    field_label_ = new QLabel(bar);
    field_label_->setObjectName(QStringLiteral("日期列标签"));
    all_ = new QRadioButton(QStringLiteral("全部"), bar);
    one_ = new QRadioButton(QStringLiteral("按员工号"), bar);
    summary_ = new QRadioButton(QStringLiteral("汇总表"), bar);
    detail_ = new QRadioButton(QStringLiteral("明细表"), bar);
    auto* scope_group = new QButtonGroup(this);
    scope_group->addButton(all_);
    scope_group->addButton(one_);
    auto* kind_group = new QButtonGroup(this);
    kind_group->addButton(summary_);
    kind_group->addButton(detail_);
    staff_ = new QComboBox(bar);
    staff_->setObjectName(QStringLiteral("员工组合框"));
    staff_->setMinimumWidth(110);
    auto* search = new QPushButton(QStringLiteral("搜索"), bar);
    auto* payroll = new QPushButton(QStringLiteral("工资核算"), bar);
    auto* print = new QPushButton(QStringLiteral("打印"), bar);
    auto* exporting = new QPushButton(QStringLiteral("导出"), bar);

    auto* scope_box = new QGroupBox(QStringLiteral("查询范围"), bar);
    auto* scope_row = new QHBoxLayout(scope_box);
    scope_row->addWidget(all_);
    scope_row->addWidget(one_);
    scope_row->addWidget(staff_);
    auto* kind_box = new QGroupBox(QStringLiteral("统计类型"), bar);
    auto* kind_row = new QHBoxLayout(kind_box);
    kind_row->addWidget(summary_);
    kind_row->addWidget(detail_);

    auto* date_column = new QVBoxLayout;
    auto* date_row = new QHBoxLayout;
    date_row->addWidget(new QLabel(QStringLiteral("统计年份"), bar));
    date_row->addWidget(year_);
    date_row->addWidget(new QLabel(QStringLiteral("统计月份"), bar));
    date_row->addWidget(month_);
    date_row->addStretch(1);
    auto* period_row = new QHBoxLayout;
    period_row->addWidget(period_label_);
    period_row->addSpacing(8);
    period_row->addWidget(field_label_);
    period_row->addStretch(1);
    date_column->addLayout(date_row);
    date_column->addLayout(period_row);
    auto* bar_row = new QHBoxLayout(bar);
    bar_row->setContentsMargins(6, 2, 6, 2);
    bar_row->addLayout(date_column);
    bar_row->addWidget(scope_box);
    bar_row->addWidget(kind_box);
    for (QPushButton* b : {search, payroll, print, exporting})
        bar_row->addWidget(b);
    bar_row->addStretch(1);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabs_ = new QTabWidget(this);
    orders_ = new DataGrid(tabs_);
    orders_->setObjectName(QStringLiteral("高级表格2"));
    orders_->setContextMenuPolicy(Qt::CustomContextMenu);
    attendance_ = new DataGrid(tabs_);
    attendance_->setObjectName(QStringLiteral("高级表格3"));
    tabs_->addTab(orders_, QStringLiteral("提成明细列表"));
    tabs_->addTab(attendance_, QStringLiteral("考勤扣款列表"));
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setObjectName(QStringLiteral("分割条1"));
    splitter_->addWidget(grid_);
    splitter_->addWidget(tabs_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(splitter_, 1);

    connect(search, &QPushButton::clicked, this, [this] { search_payroll(); });
    connect(payroll, &QPushButton::clicked, this, [] { open_module(QStringLiteral("4101")); });
    // Print and export use the condition kept at the last search, not the current texts of the
    // boxes.
    connect(print, &QPushButton::clicked, this,
            [this] { show_grid_print_preview(grid_, {QStringLiteral("员工工资查询"), kept_list_condition(grid_)}, this); });
    connect(exporting, &QPushButton::clicked, this, [this] { export_grid_to_excel(grid_, this); });
    // The orders grid has its own context menu, which prints or exports that list alone.
    connect(orders_, &QWidget::customContextMenuRequested, this, [this] {
        QMenu menu(this);
        menu.addAction(QStringLiteral("打印明细"), this,
                       [this] {
                           show_grid_print_preview(orders_, {QStringLiteral("提成明细列表"), kept_list_condition(orders_)}, this);
                       });
        menu.addAction(QStringLiteral("导出EXCEL"), this, [this] { export_grid_to_excel(orders_, this); });
        menu.exec(QCursor::pos());
    });
    // Only all_ and summary_ are connected: in each exclusive group, checking the other option
    // unchecks these, which also emits toggled, so either change reaches the handler.
    connect(all_, &QRadioButton::toggled, this, [this] { apply_scope(); });
    connect(summary_, &QRadioButton::toggled, this, [this] { set_up_staff_grid(); });
    // Row 0 is the header. Only the detail layout carries an employee ID in its last column, so
    // summary rows load nothing.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 1 && detail_->isChecked())
            fill_payroll_detail();
    });
    connect(year_, &QLineEdit::textChanged, this, [this] { update_period_label(); });
    connect(month_, &QLineEdit::textChanged, this, [this] { update_period_label(); });

    dock_page(this);
    // The cutoff is read before the year and month boxes are filled, because setText emits
    // textChanged and the period label is computed with it at that moment.
    cutoff_day_ = g_settings[kCutoffSetting];
    // Checking these fires the toggled handlers. The direct calls that follow make the staff box,
    // the summary option and the grid columns match the checked options either way.
    summary_->setChecked(true);
    all_->setChecked(true);
    apply_scope();
    set_up_staff_grid();
    const QDate today = datetime_date(g_business_date);
    year_->setText(QString::number(today.year()));
    month_->setText((QStringLiteral("00") + QString::number(today.month())).right(2));
    fill_combo(QStringLiteral("ygsj"), staff_, QStringLiteral("MC"));
    // No employee starts chosen, so a one-employee search first asks for one.
    staff_->setCurrentIndex(-1);
    set_up_detail_grids();
    splitter_->setSizes({width() / 2, width() / 2});
}

QString PayrollQueryWindow::payroll_print_condition() const
{
    // The untitled entry joins the period label with the date column label last set by
    // fill_payroll_detail.
    return print_condition({{QStringLiteral("统计年份"), year_->text()},
                            {QStringLiteral("统计月份"), month_->text()},
                            {QString(), period_label_->text() + QLatin1Char(' ') + field_label_->text()},
                            {QStringLiteral("查询范围"), one_->isChecked() ? staff_->currentText() : all_->text()},
                            {QStringLiteral("统计类型"), summary_->isChecked() ? summary_->text() : detail_->text()}});
}

void PayrollQueryWindow::apply_scope()
{
    const bool all = all_->isChecked();
    staff_->setEnabled(!all);
    summary_->setEnabled(all);
    // One-employee scope allows only the detail kind. Checking detail_ unchecks summary_, and that
    // toggled handler rebuilds the grid columns.
    if (!all && !detail_->isChecked())
        detail_->setChecked(true);
}

void PayrollQueryWindow::set_up_staff_grid()
{
    // The columns follow the row layouts of list_salary_sheets and list_salary_lines. The
    // zero-width last column hides the sheet ID in summary and the employee ID in detail.
    if (summary_->isChecked())
        set_up_grid(grid_, 22, 1, {70, 100, 110, 100, 0},
                    {QStringLiteral("月份"), QStringLiteral("合计"), QStringLiteral("制单日期"), QStringLiteral("备注"),
                     QStringLiteral("ID")},
                    {1, 2});
    else
        set_up_grid(grid_, 22, 1, {70, 80, 80, 90, 70, 80, 80, 80, 80, 80, 80, 80, 80, 0},
                    {QStringLiteral("月份"), QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("基本工资"),
                     QStringLiteral("提成"), QStringLiteral("其它提成"), QStringLiteral("考勤扣款"),
                     QStringLiteral("补助"), QStringLiteral("奖励"), QStringLiteral("扣除"), QStringLiteral("备注"),
                     QStringLiteral("合计"), QStringLiteral("无提成合计"), QString()},
                    {1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 1, 2, 2});
}

void PayrollQueryWindow::set_up_detail_grids()
{
    set_up_grid(orders_, 22, 1, {120, 110, 100, 100, 80, 70, 70, 110, 110, 70, 80},
                {QStringLiteral("维修单号"), QStringLiteral("客户名称"), QStringLiteral("电话"),
                 QStringLiteral("品牌型号"), QStringLiteral("提成"), QStringLiteral("其它提成"),
                 QStringLiteral("单据类型"), QStringLiteral("接修日期"), QStringLiteral("完工日期"),
                 QStringLiteral("维修用时"), QStringLiteral("合作维修员")},
                {1, 1, 1, 1, 2, 2});
    set_up_grid(attendance_, 22, 1, {90, 110, 80, 100, 80, 0},
                {QStringLiteral("日期"), QStringLiteral("时间"), QStringLiteral("班次"), QStringLiteral("类型"),
                 QStringLiteral("金额"), QStringLiteral("ID")},
                {1, 1, 1, 1, 2});
}

void PayrollQueryWindow::update_period_label()
{
    // Only the label follows the cutoff day; the order and attendance lists still cover the
    // calendar month.
    period_label_->setText(compute_pay_period(year_->text(), month_->text(), cutoff_day_).label());
}

void PayrollQueryWindow::search_payroll()
{
    // Rebuilding the grids first clears the previous results, so a failed query leaves empty lists
    // under their headers.
    set_up_staff_grid();
    set_up_detail_grids();
    const QString key = payroll_query_key(year_->text(), month_->text());
    // The searched year and month are kept so that detail rows load for the month searched, even
    // if the boxes are edited afterwards.
    searched_year_ = year_->text();
    searched_month_ = month_->text();
    if (one_->isChecked()) {
        if (staff_->currentIndex() < 0) {
            show_message(QStringLiteral("请选择员工！"));
            return;
        }
        // A single employee always gets salary lines, so detail is forced and the columns are
        // rebuilt to match before filling.
        detail_->setChecked(true);
        set_up_staff_grid();
        // The print condition is stored before the query, so it describes this search whether or
        // not rows come back.
        keep_list_condition(grid_, payroll_print_condition());
        if (const auto rows = list_salary_lines(key, chosen_record_id(staff_)))
            fill_grid(grid_, *rows);
        return;
    }
    keep_list_condition(grid_, payroll_print_condition());
    if (summary_->isChecked()) {
        if (const auto rows = list_salary_sheets(key))
            fill_grid(grid_, *rows);
    } else if (const auto rows = list_salary_lines(key)) {
        fill_grid(grid_, *rows);
    }
}

void PayrollQueryWindow::fill_payroll_detail()
{
    const int row = grid_->currentRow();
    if (row < 1 || !detail_->isChecked())
        return;
    // The employee ID comes from the hidden last column filled by list_salary_lines.
    const QString employee = grid_->cell_text(row, grid_->last_column());
    const QString key = payroll_query_key(searched_year_, searched_month_);
    const QString field = payroll_line_date_field(key, employee, g_settings[kDateFieldSetting]);
    // With no usable date column the method returns before clearing the detail grids, so they keep
    // what they last showed.
    if (field.isEmpty())
        return;
    WaitCursor wait;
    set_up_detail_grids();
    // A failed order query gives no rows and no message. A failed attendance query shows its own
    // error box and leaves that grid empty.
    fill_grid(orders_, payroll_order_rows(employee, searched_year_, searched_month_, field));
    if (const auto rows = payroll_attendance_rows(employee, searched_year_, searched_month_))
        fill_grid(attendance_, *rows);
    field_label_->setText(field);
    // The orders list takes the main grid's kept condition, so printing it carries the same year,
    // month, scope and kind.
    keep_list_condition(orders_, kept_list_condition(grid_));
}
