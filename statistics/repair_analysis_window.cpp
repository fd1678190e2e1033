/*
 * Docks a repair analysis page with a side list of five statistics, a period bar, and a hidden-tab
 * row of controls for each statistic. Each statistic shows a grid, a line or bar chart, or both.
 * Every statistic goes through compute(), which keeps a start function in restart_ and a show
 * function in show_result_, then lets SlicedAnalysis work between events. Its finished signal
 * clears restart_, ends the wait cursor and calls the show function once. A date or date-column
 * change during a computation calls the kept start again. Switching page, closing the window or
 * closing the database stops it and forgets both functions. Print and export use the grid as the
 * last show function left it.
 */
#include "statistics/repair_analysis_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "statistics/analysis_charts.h"
#include "statistics/repair_analysis.h"
#include "stock/stock_panels.h"

#include <QApplication>
#include <QCloseEvent>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBox>
#include <QVBoxLayout>

#include <utility>

namespace {

// Every statistic button has the same caption, so only the object name tells them apart.
QPushButton* stat_button(const QString& name)
{
    auto* b = new QPushButton(QStringLiteral("统计"));
    b->setObjectName(name);
    return b;
}

// The condition line of an analysis list: its period, and its grouping where
// it has one.
QString analysis_condition(const QLabel* date_label, const QDateEdit* from, const QDateEdit* to,
                           const QString& grouping = QString())
{
    // The date part is captioned with the date label's current text, so it follows the column
    // picked in the date menu.
    return print_condition({{date_label->text(), print_period(print_value(from), print_value(to))},
                            {QStringLiteral("分类"), grouping}});
}

// Used for the grouped and repairman figures; the work-order rows use decimal_text with
// g_money_decimals instead.
QString plain(double value)
{
    // To the cent, without the noise of binary fractions; no fixed decimals.
    return plain_number_text(round_decimals(value, 2), 15);
}

}  // namespace

// Builds the side list, the period bar, the tab pages and the grid over the charts, then wires
// them. The default period and the first page come last.
RepairAnalysisWindow::RepairAnalysisWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RepairAnalysisWindow"));
    setWindowTitle(QStringLiteral("维修分析"));

    menu_ = new QToolBox;
    menu_->setObjectName(QStringLiteral("卷帘式菜单1"));
    auto* items = new QListWidget;
    items->addItems({QStringLiteral("月趋势"), QStringLiteral("分类统计分析"), QStringLiteral("维修工单统计"),
                     QStringLiteral("工单状态统计"), QStringLiteral("维修员业务统计")});
    menu_->addItem(items, QStringLiteral("维修信息分析"));
    menu_->setFixedWidth(140);

    from_ = make_list_date_box(QStringLiteral("日期框1"));
    to_ = make_list_date_box(QStringLiteral("日期框2"));
    date_label_ = new QLabel(QStringLiteral("接机日期"));
    date_label_->setObjectName(QStringLiteral("标签_日期"));
    auto* date_button = new QPushButton(QStringLiteral("日期"));
    date_button->setObjectName(QStringLiteral("超级按钮_日期选择"));
    auto* date_menu = new QMenu(QStringLiteral("日期"), this);
    // Offers the four columns that AnalysisPeriod's date_column takes. The monthly trend ignores
    // the choice because it always counts by RQ.
    for (const auto& [column, caption] : QList<QPair<QString, QString>>{{QStringLiteral("RQ"), QStringLiteral("接机日期")},
                                                                        {QStringLiteral("PGRQ"), QStringLiteral("派工日期")},
                                                                        {QStringLiteral("WGRQ"), QStringLiteral("完工日期")},
                                                                        {QStringLiteral("FJRQ"), QStringLiteral("发件日期")}})
        date_menu->addAction(caption, this, [this, column, caption] { choose_date_field(column, caption); });
    // The menu pops up at the mouse position, not under the button.
    connect(date_button, &QPushButton::clicked, this, [date_menu] { date_menu->popup(QCursor::pos()); });

    auto* period_bar = new QHBoxLayout;
    period_bar->addWidget(date_label_);
    period_bar->addWidget(date_button);
    period_bar->addWidget(from_);
    period_bar->addWidget(new QLabel(QStringLiteral("---")));
    period_bar->addWidget(to_);
    period_bar->addStretch();

    pages_ = new QTabWidget;
    pages_->setObjectName(QStringLiteral("高级选择夹1"));
    pages_->setMaximumHeight(64);
    // Each call adds the next tab, so tab n pairs with list row n as show_analysis_page expects.
    // Each tab's widgets sit in a row, pushed left by a stretch.
    auto page = [this](const QString& title, QList<QWidget*> widgets) {
        auto* w = new QWidget;
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(4, 2, 4, 2);
        for (QWidget* x : widgets)
            l->addWidget(x);
        l->addStretch();
        pages_->addTab(w, title);
    };
    auto* trend_button = stat_button(QStringLiteral("月趋势超级按钮"));
    grouping_ = new QComboBox;
    grouping_->setObjectName(QStringLiteral("组合框1"));
    grouping_->addItems({QStringLiteral("按品牌"), QStringLiteral("按类别"), QStringLiteral("按保修"),
                         QStringLiteral("按信息来源"), QStringLiteral("按服务类型"), QStringLiteral("按单据类型")});
    auto* group_button = stat_button(QStringLiteral("分类超级按钮"));
    brand_ = new QCheckBox(QStringLiteral("品牌"));
    brand_->setObjectName(QStringLiteral("选择框2"));
    // Brand starts checked, so the work-order statistic has a condition before the user touches
    // either box.
    brand_->setChecked(true);
    warranty_ = new QCheckBox(QStringLiteral("保修"));
    warranty_->setObjectName(QStringLiteral("选择框3"));
    auto* work_button = stat_button(QStringLiteral("工单统计超级按钮"));
    auto* state_button = stat_button(QStringLiteral("状态超级按钮"));
    auto* staff_button = stat_button(QStringLiteral("员工统计超级按钮"));
    makers_ = new QComboBox;
    makers_->setObjectName(QStringLiteral("厂组合框"));
    makers_->setMinimumWidth(120);
    auto* stores = new QComboBox;
    stores->setObjectName(QStringLiteral("门店组合框"));
    auto* zero = new QCheckBox(QStringLiteral("包含未还数量为零"));
    zero->setObjectName(QStringLiteral("选择框1"));
    page(QStringLiteral("月趋势"), {trend_button});
    page(QStringLiteral("电器分类"), {grouping_, group_button});
    page(QStringLiteral("工单统计"), {brand_, warranty_, work_button});
    page(QStringLiteral("工单状态统计"), {state_button});
    page(QStringLiteral("员工业务统计"), {staff_button});
    page(QStringLiteral("厂家新旧件"), {new QLabel(QStringLiteral("厂家")), makers_, new QLabel(QStringLiteral("门店")),
                                   stores, zero, stat_button(QStringLiteral("厂家新旧件统计超级按钮"))});
    // The tabs change only through show_analysis_page. Their texts are still read as the print
    // title.
    pages_->tabBar()->hide();

    grid_ = make_list_grid();
    line_ = new QChartView;
    line_->setObjectName(QStringLiteral("曲线图控件1"));
    line_->setRenderHint(QPainter::Antialiasing);
    bar_ = new QChartView;
    bar_->setObjectName(QStringLiteral("柱状图控件1"));
    bar_->setRenderHint(QPainter::Antialiasing);
    // Below this height the value axis has no room for its numbers and shows "…".
    for (QChartView* chart : {line_, bar_})
        chart->setMinimumHeight(260);
    cover1_ = new QLabel;
    cover1_->setObjectName(QStringLiteral("标签_盖1"));
    cover2_ = new QLabel;
    cover2_->setObjectName(QStringLiteral("标签_盖2"));
    // Holds both charts side by side. It is hidden whenever neither chart is on show, so the grid
    // can take the whole splitter.
    charts_ = new QWidget;
    auto* charts = charts_;
    auto* charts_layout = new QHBoxLayout(charts);
    charts_layout->setContentsMargins(0, 0, 0, 0);
    charts_layout->addWidget(line_);
    charts_layout->addWidget(bar_);
    splitter_ = new QSplitter(Qt::Vertical);
    splitter_->setObjectName(QStringLiteral("分隔条1"));
    splitter_->addWidget(grid_);
    splitter_->addWidget(charts);
    // The grid gets one share of the spare height and the charts get two.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 2);
    print_ = new QPushButton(QStringLiteral("打印"));
    print_->setObjectName(QStringLiteral("超级按钮_打印"));
    export_ = new QPushButton(QStringLiteral("导出"));
    export_->setObjectName(QStringLiteral("超级按钮_导出"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cover1_);
    buttons->addWidget(cover2_);
    buttons->addStretch();
    buttons->addWidget(print_);
    buttons->addWidget(export_);

    auto* right = new QVBoxLayout;
    right->addLayout(period_bar);
    right->addWidget(pages_);
    right->addWidget(splitter_, 1);
    right->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(menu_);
    layout->addLayout(right, 1);

    analysis_ = new SlicedAnalysis(this);
    // restart_ is cleared first, so a date change after the result does not recompute. The show
    // function is taken out before it runs, so a show that starts another statistic keeps that
    // statistic's own show function, and each result is shown once.
    connect(analysis_, &SlicedAnalysis::finished, this, [this](bool ok) {
        restart_ = {};
        busy_.reset();
        if (const auto show = std::exchange(show_result_, {}))
            show(ok);
    });
    // The file closed under a statistic (a restore, say) ends it: nothing
    // comes to show, and the cursor is the user's again.
    database_listener_ = g_database.add_state_listener([this](bool open) {
        // Only a close matters; reopening starts nothing.
        if (!open)
            stop_computing();
    });
    // A period changed while a statistic is computed computes it again.
    const auto period_changed = [this] { compute_again(); };
    connect(from_, &QDateEdit::dateChanged, this, period_changed);
    connect(to_, &QDateEdit::dateChanged, this, period_changed);

    connect(items, &QListWidget::currentRowChanged, this, [this](int row) { show_analysis_page(row); });
    // Calls the member repair_monthly_trend, not the free function of the same name; the same
    // holds for the next three buttons.
    connect(trend_button, &QPushButton::clicked, this, [this] { repair_monthly_trend(); });
    connect(group_button, &QPushButton::clicked, this, [this] { start_grouped_statistics(); });
    connect(work_button, &QPushButton::clicked, this, [this] { work_order_statistics(); });
    connect(state_button, &QPushButton::clicked, this, [this] { repair_state_statistics(); });
    connect(staff_button, &QPushButton::clicked, this, [this] { repairman_statistics(); });
    // The title is the window title plus the current tab's text. The condition is the one the last
    // show function kept on the grid.
    connect(print_, &QPushButton::clicked, this, [this] {
        const int page = pages_->currentIndex();
        show_grid_print_preview(
            grid_, {windowTitle() + QStringLiteral(" - ") + pages_->tabText(page), kept_list_condition(grid_)}, this);
    });
    connect(export_, &QPushButton::clicked, this, [this] { export_grid_to_excel(grid_, this); });

    // Created.
    dock_page(this);
    // The period defaults to the first of the business date's month through the business date
    // itself. For example, a business date on the 15th gives the 1st to the 15th.
    const QDate business = datetime_date(g_business_date);
    // setDate fires dateChanged, but nothing is computing yet, so compute_again does nothing here.
    from_->setDate(QDate(business.year(), business.month(), 1));
    to_->setDate(business);
    // Opens the trend page, which starts its statistic at once.
    show_analysis_page(0);
}

RepairAnalysisWindow::~RepairAnalysisWindow()
{
    // Removes the listener, because its lambda captures this and would otherwise outlive the
    // window.
    g_database.remove_state_listener(database_listener_);
}

bool RepairAnalysisWindow::computing() const
{
    return analysis_->computing();
}

void RepairAnalysisWindow::closeEvent(QCloseEvent* event)
{
    // Stopping first means no result arrives for a closed window and the wait cursor is released.
    stop_computing();
    QWidget::closeEvent(event);
}

void RepairAnalysisWindow::stop_computing()
{
    // Clearing restart_ and show_result_ as well means nothing is started again and no result is
    // drawn after the stop.
    analysis_->stop();
    restart_ = {};
    show_result_ = {};
    busy_.reset();
}

// Used by every statistic. start begins the computation and may be called again on a period
// change; show draws the result and gets whether the selection worked.
void RepairAnalysisWindow::compute(std::function<void()> start, std::function<void(bool)> show)
{
    // The wait cursor shows while it computes; the window answers between
    // its slices.
    if (!busy_)
        busy_.emplace();
    // Both functions are stored before start runs, because a statistic can finish inside start.
    // The finished handler then clears restart_ and needs show_result_ already in place.
    restart_ = start;
    show_result_ = std::move(show);
    start();
}

AnalysisPeriod RepairAnalysisWindow::period() const
{
    // Following AnalysisPeriod, "from" gives the first day's text and "to" a text covering the
    // whole last day. The date column is the one picked in the date menu.
    return {date_to_text(make_datetime(from_->date()), 0), date_to_text(make_datetime(to_->date()), 1), date_field_};
}

void RepairAnalysisWindow::choose_date_field(const QString& column, const QString& caption)
{
    date_field_ = column;
    date_label_->setText(caption);
    // The new caption shows in the condition line. The statistic is recomputed only if one is
    // under way.
    compute_again();
}

// Does nothing when idle, so changing the dates after a result waits for the next button press.
void RepairAnalysisWindow::compute_again()
{
    // A copy: a statistic final at once forgets the one kept.
    if (const auto start = restart_; computing() && start)
        start();
}

void RepairAnalysisWindow::show_analysis_page(int n)
{
    // A page switch first stops any statistic under way and clears the grid to one column and one
    // row. It hides every optional widget, and each case then shows its own set.
    stop_computing();
    grid_->reset_columns(1);
    grid_->setRowCount(1);
    for (QWidget* w : QList<QWidget*>{splitter_, grid_, line_, bar_, cover1_, cover2_, print_, export_})
        w->hide();
    auto show = [](QList<QWidget*> widgets) {
        for (QWidget* w : widgets)
            w->show();
    };
    switch (n) {
    case 0:
        repair_monthly_trend();
        show({splitter_, grid_, line_, cover1_, cover2_, print_, export_});
        break;
    case 1:
        start_grouped_statistics();
        show({splitter_, grid_, bar_, print_, export_});
        break;
    case 2:
        work_order_statistics();
        show({splitter_, grid_, print_, export_});
        break;
    case 3:
        repair_state_statistics();
        // The state statistic is a chart alone, with no grid, print or export.
        show({splitter_, bar_});
        grid_->hide();
        break;
    case 4:
        repairman_statistics();
        show({splitter_, grid_, print_, export_});
        break;
    case 5:
        // The sixth page only refills its maker combo; it starts no statistic and shows neither
        // the grid nor the charts.
        fill_combo(QStringLiteral("dqpp"), makers_, QStringLiteral("MC"), QStringLiteral("MC like '%%' ORDER BY SH DESC "));
        // Selects the first maker when the list has any; otherwise there is no selection.
        makers_->setCurrentIndex(makers_->count() > 0 ? 0 : -1);
        break;
    default:
        // An unknown row leaves the widgets hidden and keeps the current tab.
        return;
    }
    // The chart area takes space only when a chart is on show.
    charts_->setVisible(!line_->isHidden() || !bar_->isHidden());
    // The tab is switched after its statistic has started.
    pages_->setCurrentIndex(n);
}

void RepairAnalysisWindow::repair_monthly_trend()
{
    // The grid and an empty chart are set up before computing, so the previous page's rows never
    // show while this one runs.
    set_up_grid(grid_, 22, 1, {100, 100, 0}, {QStringLiteral("年-月"), QStringLiteral("数量"), QString()});
    show_line_chart(line_, QStringLiteral("维修数量统计"), {}, {});
    compute([this] { analysis_->start_trend(from_->date(), to_->date()); },
            [this](bool) {
                keep_list_condition(grid_, analysis_condition(date_label_, from_, to_));
                const MonthlyTrend& trend = analysis_->trend();
                // The show function ignores its flag and reads trend.ok instead. On failure it
                // reports the error but still draws every month, each with a count of zero.
                if (!trend.ok)
                    show_db_error(QString(), QString());
                QStringList labels;
                QList<double> values;
                for (const auto& [label, count] : trend.months) {
                    labels << label;
                    values << count;
                    grid_->set_row_texts(grid_->append_row(), {label, QString::number(count), QString()});
                }
                show_line_chart(line_, QStringLiteral("维修数量统计"), labels, values);
            });
}

void RepairAnalysisWindow::start_grouped_statistics()
{
    // A negative index means the combo has no item, and then nothing starts.
    if (grouping_->currentIndex() < 0)
        return;
    // The combo text picks the grouping column through grouping_column_for.
    repair_grouped_statistics(grouping_column_for(grouping_->currentText()));
}

void RepairAnalysisWindow::repair_grouped_statistics(const QString& column)
{
    // set_up runs twice: once now to clear the grid, and again when the result arrives. The second
    // run empties the grid and reads the condition's dates and grouping as they are at that
    // moment.
    const auto set_up = [this] {
        set_up_grid(grid_, 22, 1, {25, 170, 90, 90, 90, 90, 90, 90, 90},
                    {QStringLiteral("NO"), QStringLiteral("项目名称"), QStringLiteral("数量"), QStringLiteral("合计费"),
                     QStringLiteral("材料费"), QStringLiteral("其它费"), QStringLiteral("员工提成"),
                     QStringLiteral("利润"), QStringLiteral("去提成利润")},
                    {2, 1, 2, 2, 2, 2, 2, 2, 2});
        keep_list_condition(grid_, analysis_condition(date_label_, from_, to_, grouping_->currentText()));
    };
    set_up();
    show_bar_chart(bar_, QStringLiteral("维修分类统计"), {}, {}, 10);
    compute([this, column] { analysis_->start_grouped(period(), column); },
            [this, set_up](bool ok) {
                // A failed selection shows no groups, and no message.
                const QList<AnalysisGroup> groups = ok ? analysis_->groups() : QList<AnalysisGroup>();
                QStringList labels;
                QList<double> values;
                for (const AnalysisGroup& g : groups) {
                    labels << g.key;
                    values << g.count;
                }
                show_bar_chart(bar_, QStringLiteral("维修分类统计"), labels, values, chart_axis_maximum(values));
                set_up();
                int number = 0;
                for (const AnalysisGroup& g : groups) {
                    // Profit is the amount less materials and other fees, and the last column also
                    // takes off the commission. For example, 500 − 200 − 50 gives 250, and with a
                    // commission of 30 the last column shows 220.
                    const double profit = g.amount - g.materials - g.other_fees;
                    grid_->set_row_texts(grid_->append_row(),
                                         {QString::number(++number), g.key, QString::number(g.count), plain(g.amount),
                                          plain(g.materials), plain(g.other_fees), plain(g.commission),
                                          plain(profit), plain(profit - g.commission)});
                }
            });
}

void RepairAnalysisWindow::work_order_statistics()
{
    // With neither box checked, any running statistic is stopped and the grid is left as it was.
    if (!brand_->isChecked() && !warranty_->isChecked()) {
        stop_computing();
        show_message(QStringLiteral("未选择条件！"));
        return;
    }
    // A zero width hides the brand or warranty column when the rows are not grouped by it.
    set_up_grid(grid_, 22, 1,
                {40, brand_->isChecked() ? 140 : 0, warranty_->isChecked() ? 140 : 0, 70, 90, 90, 90, 90, 0},
                {QStringLiteral("No"), QStringLiteral("厂家品牌"), QStringLiteral("保修"), QStringLiteral("数量"),
                 QStringLiteral("合计费"), QStringLiteral("材料费"), QStringLiteral("其它费"), QStringLiteral("利润"),
                 QString()},
                {2, 1, 1, 2, 2, 2, 2, 2, 1});
    // The flags are captured at the click, so a restart after a date change keeps this grouping
    // even if a box has been toggled since.
    const bool by_brand = brand_->isChecked();
    const bool by_warranty = warranty_->isChecked();
    compute([this, by_brand, by_warranty] { analysis_->start_work_orders(period(), by_brand, by_warranty); },
            [this](bool ok) {
                // On failure the grid keeps its headers with no rows, and no condition is kept for
                // printing.
                if (!ok) {
                    show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
                    return;
                }
                keep_list_condition(grid_, analysis_condition(date_label_, from_, to_));
                // The decimals are read when the result arrives, not when the statistic started.
                const int decimals = g_money_decimals;
                int number = 0;
                for (const WorkOrderRow& r : analysis_->work_orders())
                    grid_->set_row_texts(grid_->append_row(),
                                         {QString::number(++number), r.brand, r.warranty, QString::number(r.count),
                                          decimal_text(r.amount, decimals), decimal_text(r.materials, decimals),
                                          decimal_text(r.other_fees, decimals),
                                          decimal_text(r.amount - r.materials - r.other_fees, decimals), QString()});
            });
}

void RepairAnalysisWindow::repair_state_statistics()
{
    // The chart is emptied first, with an axis of 10, while the counts are computed.
    show_bar_chart(bar_, QStringLiteral("维修月盘点"), {}, {}, 10);
    compute([this] { analysis_->start_states(period()); },
            [this](bool ok) {
                // A failed selection shows the bar "总数" alone, and no message.
                const auto states = ok ? analysis_->states() : QList<QPair<QString, int>>();
                int total = 0;
                for (const auto& s : states)
                    total += s.second;
                QStringList labels{QStringLiteral("总数")};
                // The first bar is the sum of all the states' counts. For example, counts 8 and 6
                // give a total bar of 14.
                QList<double> values{double(total)};
                for (const auto& [state, count] : states) {
                    // A state with no text gets a single blank as its label.
                    labels << (state.isEmpty() ? QStringLiteral(" ") : state);
                    values << count;
                }
                // The axis reaches the total, but never less than 10. For example, totals of 7 and
                // 14 give axes of 10 and 14.
                show_bar_chart(bar_, QStringLiteral("维修月盘点"), labels, values, total > 10 ? total : 10);
            });
}

void RepairAnalysisWindow::repairman_statistics()
{
    // Columns run name, commission, order count, in repair, repaired, then the three repair-time
    // bands.
    set_up_grid(grid_, 22, 1, {170, 100, 100, 100, 90, 100, 100, 100},
                {QStringLiteral("员工姓名"), QStringLiteral("提成"), QStringLiteral("维修总数"), QStringLiteral("在修数量"),
                 QStringLiteral("修复数量"), QStringLiteral("12小时内修复数"), QStringLiteral("24小时内修复数"),
                 QStringLiteral("24小时以上")},
                {1, 2, 2, 2, 2, 2, 2, 2});
    compute([this] { analysis_->start_repairmen(period()); },
            [this](bool ok) {
                // A failed selection reports the database error and leaves only the headers.
                if (!ok) {
                    show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
                    return;
                }
                keep_list_condition(grid_, analysis_condition(date_label_, from_, to_));
                for (const RepairmanTally& t : analysis_->repairmen())
                    grid_->set_row_texts(grid_->append_row(),
                                         {t.name, plain(t.commission), QString::number(t.orders),
                                          QString::number(t.in_repair), QString::number(t.repaired),
                                          QString::number(t.within_12), QString::number(t.within_24),
                                          QString::number(t.over_24)});
            });
}

void register_repair_analysis_window()
{
    // The factory ignores the request's contents, and each call builds a new window.
    register_window(QStringLiteral("RepairAnalysisWindow"),
                    [](const WindowRequest&) { return new RepairAnalysisWindow; });
}
