/*
 * Totals the business of a period chosen on one of three tabs (a day, a year and month, or a free
 * date range) and lists the figures as numbered caption and amount rows; double-clicking a row can
 * open an account's ledger. The date field the figures count by is picked from balloon links and
 * stored in the ini file, so the choice is kept between sessions and is read again at each
 * computation. Construction, 刷新 and every tab switch all run refresh_business_summary. It turns
 * the active tab into from/to texts, keeps the print condition, then computes and fills the grid.
 * Printing reuses the condition kept at the last refresh.
 */
#include "statistics/business_summary_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "finance/finance_ui.h"
#include "stock/stock_panels.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Section and key of the stored date field. The writer (choose_summary_date_field) and both
// readers use this same pair, so changing one side loses the stored choice.
const QString kSection = QStringLiteral("查询日期");
const QString kKey = QStringLiteral("经营状况查询日期");
// Wide enough for a year's takings of a busy shop.
constexpr int kAmountWidth = 110;

// A date box that starts on the business date.
QDateEdit* business_day_box(const QString& name)
{
    QDateEdit* d = make_list_date_box(name);
    // Every date box opens on g_business_date, so the day and range tabs first count that single
    // day.
    d->setDate(datetime_date(g_business_date));
    return d;
}

}  // namespace

BusinessSummaryWindow::BusinessSummaryWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BusinessSummaryWindow"));
    setWindowTitle(QStringLiteral("经营状况总表"));
    resize(560, 580);

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("高级选择夹1"));
    day_ = business_day_box(QStringLiteral("日期框3"));
    auto* day_page = new QWidget;
    auto* day_layout = new QHBoxLayout(day_page);
    day_layout->addWidget(day_);
    day_layout->addStretch();
    tabs_->addTab(day_page, QStringLiteral("日经营状态"));
    year_ = new QLineEdit;
    year_->setObjectName(QStringLiteral("编辑框1"));
    year_->setMaximumWidth(60);
    month_ = new QLineEdit;
    month_->setObjectName(QStringLiteral("编辑框2"));
    month_->setMaximumWidth(40);
    auto* month_page = new QWidget;
    auto* month_layout = new QHBoxLayout(month_page);
    month_layout->addWidget(year_);
    month_layout->addWidget(new QLabel(QStringLiteral("年")));
    month_layout->addWidget(month_);
    month_layout->addWidget(new QLabel(QStringLiteral("月")));
    month_layout->addStretch();
    tabs_->addTab(month_page, QStringLiteral("月经营状态"));
    from_ = business_day_box(QStringLiteral("日期框1"));
    to_ = business_day_box(QStringLiteral("日期框2"));
    auto* range_page = new QWidget;
    auto* range_layout = new QHBoxLayout(range_page);
    range_layout->addWidget(from_);
    range_layout->addWidget(new QLabel(QStringLiteral("－－")));
    range_layout->addWidget(to_);
    range_layout->addStretch();
    tabs_->addTab(range_page, QStringLiteral("自定义日期"));

    date_label_ = new QLabel(QStringLiteral("日期"));
    date_label_->setObjectName(QStringLiteral("标签6"));
    date_button_ = new QPushButton(QStringLiteral("选择日期"));
    date_button_->setObjectName(QStringLiteral("选择日期超级按钮"));
    balloon_ = new BalloonTip(this);
    balloon_->setObjectName(QStringLiteral("气球提示框1"));
    auto* refresh = new QPushButton(QStringLiteral("刷新"));
    refresh->setObjectName(QStringLiteral("刷新"));
    auto* print = new QPushButton(QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("打印"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("统计日期：从")));
    bar->addWidget(date_label_);
    bar->addWidget(date_button_);
    bar->addStretch();
    bar->addWidget(refresh);
    bar->addWidget(print);

    auto* title = new QLabel(QStringLiteral("经营状况总表"));
    QFont font = title->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);

    grid_ = make_list_grid();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(tabs_);
    layout->addLayout(bar);
    auto* unit = new QLabel(QStringLiteral("单位：元"));
    unit->setAlignment(Qt::AlignRight);
    layout->addWidget(unit);
    layout->addWidget(grid_, 1);

    connect(date_button_, &QPushButton::clicked, this, [this] { show_date_balloon(); });
    connect(balloon_, &BalloonTip::link_clicked, this, [this](const QString& e) { choose_summary_date_field(e); });
    connect(refresh, &QPushButton::clicked, this, [this] { refresh_business_summary(); });
    connect(print, &QPushButton::clicked, this, [this] { print_business_summary(); });
    // Only a double-click on a row below row 0 can reach a ledger.
    connect(grid_, &DataGrid::double_clicked, this, [this] { open_row_ledger(); });
    // The figures shown are always those of the chosen tab's period.
    connect(tabs_, &QTabWidget::currentChanged, this, [this] { refresh_business_summary(); });

    // Created.
    const QDate business = datetime_date(g_business_date);
    // The month tab starts on the business date's year and month, as plain texts that month_period
    // reads as typed.
    year_->setText(QString::number(business.year()));
    month_->setText(QString::number(business.month()));
    // Four columns: number, caption, amount, and a fourth with zero width and a blank header.
    set_up_grid(grid_, 22, 1, {80, 300, kAmountWidth, 0}, {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("金额"), QString()},
                {2, 1, 2, 1}, false, true);
    // Restores the stored date field, or 接修日期 when none is stored; this also writes it back and
    // sets the caption label.
    choose_summary_date_field(read_ini(g_config_path, kSection, kKey, QStringLiteral("接修日期")));
    // The caption column takes what the number and amount columns leave of
    // the grid as the window's size lays it out.
    layout->activate();
    // The layout is activated first so the grid's width is known. For example, a 560-pixel grid
    // gives 560 - 10 - 80 - 110 - 30 = 330 for the caption column, and no width goes below 120.
    grid_->setColumnWidth(1, std::max(120, grid_->width() - 10 - 80 - kAmountWidth - 30));
    // The lambda reads the controls when it runs, so the kept condition describes the tab and
    // period as they are at that refresh.
    set_list_condition(grid_, [this] {
        QString period;
        // The indexes follow the order the tabs were added: 0 is the day, 1 the month, and
        // anything else the range.
        switch (tabs_->currentIndex()) {
        case 0: period = print_value(day_); break;
        case 1: period = year_->text() + QStringLiteral("年") + month_->text() + QStringLiteral("月"); break;
        default: period = print_period(print_value(from_), print_value(to_)); break;
        }
        return print_condition({{QStringLiteral("统计日期"), date_label_->text() + QLatin1Char(' ') + period},
                                {QStringLiteral("单位"), QStringLiteral("元")}});
    });
    // Fills the grid once at opening, with the restored date field and the business date.
    refresh_business_summary();
}

void BusinessSummaryWindow::print_business_summary()
{
    show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_)}, this);
}

void BusinessSummaryWindow::show_date_balloon()
{
    // The balloon is anchored at the button's bottom-right corner, in screen coordinates.
    const QPoint corner = date_button_->mapToGlobal(QPoint(date_button_->width(), date_button_->height()));
    // Each link's event text is what link_clicked hands on to choose_summary_date_field.
    balloon_->show_text(QStringLiteral("日期选择：<br><br><hr color=red><br>"
                                       "<a event=RQ>→  接机日期</a><br><br>"
                                       "<a event=PGRQ>→  派工日期</a><br><br>"
                                       "<a event=WGRQ>→  完工日期</a><br><br>"
                                       "<a event=FJRQ>→  发件日期</a><br><br>"
                                       "<a event=GJRQ>→  购机日期</a><br><br>"),
                        corner);
}

void BusinessSummaryWindow::choose_summary_date_field(const QString& name)
{
    write_ini(g_config_path, kSection, kKey, name);
    // The label shows the value read back from the ini file, not the one just passed in. The
    // figures stay as they are until the next refresh.
    date_label_->setText(summary_date_caption(read_ini(g_config_path, kSection, kKey, name)));
}

void BusinessSummaryWindow::refresh_business_summary()
{
    QString from, to;
    switch (tabs_->currentIndex()) {
    case 0:
        // A single day passes the same date twice, with 0 for its start and 1 for its end, the way
        // the range tab treats its two boxes.
        from = date_to_text(make_datetime(day_->date()), 0);
        to = date_to_text(make_datetime(day_->date()), 1);
        break;
    case 1: {
        // The year and month texts go through unchecked; month_period alone turns them into the
        // from/to pair.
        const auto period = month_period(year_->text(), month_->text());
        from = period.first;
        to = period.second;
        break;
    }
    default:
        from = date_to_text(make_datetime(from_->date()), 0);
        to = date_to_text(make_datetime(to_->date()), 1);
        break;
    }
    // The condition is kept before the figures are computed, so a later print names the period
    // just counted.
    keep_list_condition(grid_);
    compute_business_figures(from, to);
}

void BusinessSummaryWindow::compute_business_figures(const QString& from, const QString& to)
{
    // The wait cursor lasts until this method returns, covering both the computation and the fill.
    WaitCursor wait;
    // The date field is read from the ini file each time, with 接修日期 as the default, so a balloon
    // choice takes effect here.
    figures_ = ::compute_business_figures(from, to, read_ini(g_config_path, kSection, kKey, QStringLiteral("接修日期")));
    fill_business_summary();
}

void BusinessSummaryWindow::fill_business_summary()
{
    // Keeps row 0 and drops the earlier figures. The appended rows start at 1 and are numbered 1
    // to n.
    grid_->setRowCount(1);
    const auto rows = business_summary_rows(figures_);
    for (int i = 0; i < rows.size(); ++i)
        grid_->set_row_texts(grid_->append_row(), {QString::number(i + 1), rows.at(i).first, rows.at(i).second, QString()});
    // The blue colour covers the whole grid, row 0 included.
    grid_->set_range_foreground(0, 0, grid_->last_row(), grid_->last_column(), QColor(0, 0, 255));
}

void BusinessSummaryWindow::open_row_ledger()
{
    const int row = grid_->currentRow();
    if (row < 1)
        return;
    // Rows without an account code link nowhere.
    const QString code = grid_->cell_text(row, grid_->last_column());
    if (code.isEmpty())
        return;
    // The cell text is looked up as a kjkm ID and its BH is read. An empty BH opens no ledger.
    const QString account = read_field_by_key(QStringLiteral("kjkm"), QStringLiteral("ID"), code, QStringLiteral("BH"));
    if (!account.isEmpty())
        open_ledger_of_account(account, this);
}

void register_business_summary_window()
{
    // The factory ignores the request and creates the window without a parent.
    register_window(QStringLiteral("BusinessSummaryWindow"),
                    [](const WindowRequest&) { return new BusinessSummaryWindow; });
}
