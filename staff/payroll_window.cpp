/*
 * Shows the payroll sheet as a dialog. The year and month boxes recompute the pay period on every
 * change. The start button builds the sheet in timed steps driven by a zero-interval timer, so the
 * window keeps handling events, and the finished rows go into the grid with only the typed columns
 * editable. Recompute reads the grid back into rows, totals them and writes the totals back; save
 * first checks that the boxes still name the computed month. While a build runs the three action
 * buttons are disabled, and closing the dialog or losing the database stops it.
 */
#include "staff/payroll_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/document_accounts.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/wait_cursor.h"
#include "staff/salary_document.h"
#include "storage/database.h"
#include "storage/text_rules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

// Kept between builds, so a date setting outside 1..3 reuses the column of the previous build.
QString g_payroll_date_field;

namespace {

// Background of the columns the sheet computes rather than the user types.
const QColor kComputed(255, 255, 210);
constexpr int kCutoffSetting = 25;     // position 26
constexpr int kDateFieldSetting = 14;  // position 15
// The time a step of the sheet's building between events aims at: well
// inside a turn the user would notice (50 ms), with room for a loaded
// machine and the rows read by the step that ends it.
constexpr qint64 kBuildStepMs = 10;
qint64 g_build_step_ms = -1;  // a test's own when set

QPushButton* picture_button(const QString& name, const QString& caption, QStyle::StandardPixmap icon, QWidget* parent)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), caption, parent);
    button->setObjectName(name);
    button->setMinimumHeight(30);
    return button;
}

QLineEdit* sum_box(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    box->setFixedWidth(110);
    return box;
}

} // namespace

PayrollWindow::PayrollWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PayrollWindow"));
    setWindowTitle(QStringLiteral("员工工资核算"));
    resize(1100, 620);

    auto* top = new QWidget(this);
    year_ = new QLineEdit(top);
    year_->setObjectName(QStringLiteral("年编辑框"));
    year_->setFixedWidth(60);
    month_ = new QLineEdit(top);
    month_->setObjectName(QStringLiteral("月编辑框"));
    month_->setFixedWidth(36);
    period_label_ = new QLabel(top);
    period_label_->setObjectName(QStringLiteral("日期段标签"));
    auto* start = start_ = picture_button(QStringLiteral("加入按钮1"), QStringLiteral("开始核算"), QStyle::SP_MediaPlay, top);
    auto* recompute = recompute_ =
        picture_button(QStringLiteral("计算按钮2"), QStringLiteral("重新计算"), QStyle::SP_BrowserReload, top);
    auto* save = save_ = picture_button(QStringLiteral("保存按钮3"), QStringLiteral("保存"), QStyle::SP_DialogSaveButton, top);
    auto* close = picture_button(QStringLiteral("关闭按钮4"), QStringLiteral("关闭"), QStyle::SP_DialogCloseButton, top);
    connect(start, &QPushButton::clicked, this, [this] { start_payroll(); });
    connect(recompute, &QPushButton::clicked, this, [this] { recompute_payroll_totals(); });
    connect(save, &QPushButton::clicked, this, [this] { save_payroll(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* top_row = new QHBoxLayout(top);
    top_row->setContentsMargins(6, 4, 6, 4);
    top_row->addWidget(new QLabel(QStringLiteral("日期："), top));
    top_row->addWidget(year_);
    top_row->addWidget(new QLabel(QStringLiteral("年"), top));
    top_row->addWidget(month_);
    top_row->addWidget(new QLabel(QStringLiteral("月"), top));
    top_row->addSpacing(12);
    top_row->addWidget(period_label_);
    top_row->addStretch(1);
    for (QPushButton* b : {start, recompute, save, close})
        top_row->addWidget(b);

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("底部面板"));
    total_ = sum_box(QStringLiteral("合计编辑框"), bottom);
    without_ = sum_box(QStringLiteral("无提成合计编辑框"), bottom);
    remark_ = new QLineEdit(bottom);
    remark_->setObjectName(QStringLiteral("备注编辑框"));
    account_ = new QComboBox(bottom);
    account_->setObjectName(QStringLiteral("帐户组合框"));
    account_->setMinimumWidth(150);
    auto* bottom_row = new QHBoxLayout(bottom);
    bottom_row->setContentsMargins(6, 4, 6, 6);
    bottom_row->addWidget(new QLabel(QStringLiteral("合计"), bottom));
    bottom_row->addWidget(total_);
    bottom_row->addWidget(new QLabel(QStringLiteral("无提成合计"), bottom));
    bottom_row->addWidget(without_);
    bottom_row->addWidget(new QLabel(QStringLiteral("备注"), bottom));
    bottom_row->addWidget(remark_, 1);
    bottom_row->addWidget(new QLabel(QStringLiteral("操作帐户"), bottom));
    bottom_row->addWidget(account_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(grid_, 1);
    layout->addWidget(bottom);

    balloon_ = new BalloonTip(this);
    build_timer_ = new QTimer(this);
    // Interval 0 fires whenever the event loop has nothing pending, so a step runs each turn that
    // build_turn_ grants.
    build_timer_->setInterval(0);
    connect(build_timer_, &QTimer::timeout, this, [this] {
        if (build_turn_.takes_turn())
            build_step();
    });
    // Closed while a sheet is being built, or the file closed under it (a
    // restore, say): the building ends, its statement let go.
    connect(this, &QDialog::finished, this, [this] { stop_building(); });
    database_listener_ = g_database.add_state_listener([this](bool open) {
        if (!open)
            stop_building();
    });

    // The cut-off is read before the boxes are filled, because filling them fires
    // compute_pay_period, which uses it.
    cutoff_day_ = g_settings[kCutoffSetting];
    // Connected before the boxes are filled, so the first label already shows the business date's
    // period.
    connect(year_, &QLineEdit::textChanged, this, [this] { compute_pay_period(); });
    connect(month_, &QLineEdit::textChanged, this, [this] { compute_pay_period(); });
    const QDate today = datetime_date(g_business_date);
    year_->setText(QString::number(today.year()));
    month_->setText((QStringLiteral("00") + QString::number(today.month())).right(2));
    set_up_sheet();
    fill_document_account_combo(account_);
    year_->setFocus();
}

PayrollWindow::~PayrollWindow()
{
    // The listener's lambda captures this, so it has to be removed before the window goes.
    g_database.remove_state_listener(database_listener_);
}

void PayrollWindow::stop_building()
{
    if (!building())
        return;
    build_timer_->stop();
    build_turn_.stop();
    // Resetting the build releases its open statement; resetting build_cursor_ ends the wait
    // cursor.
    build_.reset();
    build_cursor_.reset();
    set_buttons_enabled(true);
}

void PayrollWindow::set_build_step_ms(qint64 ms)
{
    g_build_step_ms = ms;
}

void PayrollWindow::set_up_sheet()
{
    // The 13 captions follow PayrollRow's column order; the last, with width 0 and no caption,
    // holds the staff ID.
    set_up_grid(grid_, 22, 1, {80, 80, 80, 70, 70, 70, 70, 70, 70, 100, 70, 70, 0},
                {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("基本工资"), QStringLiteral("提成"),
                 QStringLiteral("其它提成"), QStringLiteral("考勤"), QStringLiteral("补助"), QStringLiteral("奖励"),
                 QStringLiteral("扣除"), QStringLiteral("备注"), QStringLiteral("合计"), QStringLiteral("无提成合计"),
                 QString()});
}

void PayrollWindow::compute_pay_period()
{
    // Qualified with :: because the member has the same name as the free function.
    period_ = ::compute_pay_period(year_->text(), month_->text(), cutoff_day_);
    period_label_->setText(period_.label());
}

void PayrollWindow::start_payroll()
{
    if (building())
        return;
    const QString refusal = check_pay_period(period_, g_business_date);
    if (!refusal.isEmpty()) {
        show_message(refusal, QStringLiteral("日期设置错误"), PromptIcon::Warning, this);
        return;
    }
    // The date column is settled at start and passed to the build.
    g_payroll_date_field = choose_payroll_date_field(g_settings[kDateFieldSetting], g_payroll_date_field);
    total_->clear();
    without_->clear();
    set_up_sheet();
    // The month key, period and date column are recorded here; save_payroll compares against them
    // and stores the column that built the rows.
    computed_key_ = salary_period_key(year_->text(), month_->text());
    computed_period_ = period_;
    computed_date_field_ = g_payroll_date_field;
    build_ = std::make_unique<PayrollBuild>(period_, g_payroll_date_field, year_->text(), month_->text());
    build_cursor_ = std::make_unique<WaitCursor>();
    set_buttons_enabled(false);
    build_timer_->start();
}

void PayrollWindow::build_step()
{
    // A step may show an error box, whose own loop must not run the next step.
    build_timer_->stop();
    // false means the budget ran out mid-build: the timer is restarted and the next turn continues
    // where the step stopped.
    if (!build_->step(g_build_step_ms >= 0 ? g_build_step_ms : kBuildStepMs)) {
        build_timer_->start();
        return;
    }
    build_turn_.stop();
    const auto rows = build_->take_rows();
    build_.reset();
    // A failed staff read gives no rows; nothing is shown, and the totals below cover whatever
    // rows the grid holds.
    if (rows)
        show_rows(*rows);
    recompute_payroll_totals();
    build_cursor_.reset();
    set_buttons_enabled(true);
}

void PayrollWindow::set_buttons_enabled(bool enabled)
{
    for (QPushButton* b : {start_, recompute_, save_})
        b->setEnabled(enabled);
}

void PayrollWindow::show_rows(const std::vector<PayrollRow>& rows)
{
    // Row 0 is kept and data starts at row 1, matching the i + 1 used when totals are written
    // back.
    grid_->setRowCount(1);
    for (const PayrollRow& row : rows)
        grid_->set_row_texts(grid_->append_row(), row.cells());
    if (grid_->last_row() < 1)
        return;
    // Everything is locked first, then columns 6 to 9 (补助, 奖励, 扣除, 备注) are opened for typing;
    // columns 3, 4, 5, 10 and 11 get the computed tint.
    grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column());
    grid_->set_read_only(1, 6, grid_->last_row(), 9, false);
    for (int r = 1; r <= grid_->last_row(); ++r)
        for (int c : {3, 4, 5, 10, 11})
            grid_->set_cell_background(r, c, kComputed);
}

std::vector<PayrollRow> PayrollWindow::sheet_rows() const
{
    std::vector<PayrollRow> rows;
    // Reads what the grid shows, typed allowances, bonuses, penalties and remarks included, so
    // recompute and save work on the user's edits.
    for (int r = 1; r <= grid_->last_row(); ++r) {
        QStringList cells;
        for (int c = 0; c < kPayrollColumns; ++c)
            cells << grid_->cell_text(r, c);
        rows.push_back(PayrollRow::from_cells(cells));
    }
    return rows;
}

void PayrollWindow::recompute_payroll_totals()
{
    if (building())
        return;
    auto rows = sheet_rows();
    const PayrollTotals totals = ::recompute_payroll_totals(rows);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        // Grid row i + 1 holds rows[i]; only the two total columns are written back.
        grid_->set_cell_text(i + 1, 10, rows[i].total);
        grid_->set_cell_text(i + 1, 11, rows[i].without);
    }
    total_->setText(money_text(totals.total));
    without_->setText(money_text(totals.without));
}

void PayrollWindow::show_balloon(QWidget* target, const QString& text)
{
    // The notice points at the horizontal middle of the target, 40 pixels below its top, and focus
    // moves there so the user can correct the value.
    balloon_->show_notice(text, target->mapToGlobal(QPoint(target->width() / 2, 40)));
    target->setFocus();
}

bool PayrollWindow::save_payroll()
{
    if (building())
        return false;
    // The rows shown belong to the month they were computed for, not to the
    // one the boxes name now.
    if (grid_->last_row() >= 1
        && (salary_period_key(year_->text(), month_->text()) != computed_key_ || period_.from != computed_period_.from
            || period_.to != computed_period_.to)) {
        show_message(QStringLiteral("日期已改变，请重新核算！"), QString(), PromptIcon::None, this);
        return false;
    }
    // Totals are refreshed first, so the saved totals match the cells after any edits.
    recompute_payroll_totals();
    // No chosen item gives an empty account ID.
    SalarySheet sheet{year_->text(),    month_->text(), account_->currentIndex() < 0 ? QString() : chosen_record_id(account_),
                      remark_->text(),  computed_date_field_, sheet_rows()};
    // A blank combo text also clears the account, which save_payroll answers with NoAccount.
    if (remove_blanks(account_->currentText()).isEmpty())
        sheet.account_id.clear();
    // The callback sets the tag property to 修改 and returns the user's yes or no to the recompute
    // question.
    const auto result = ::save_payroll(sheet, [this] {
        setProperty("tag", QStringLiteral("修改"));
        return ask_question(QStringLiteral("本月工资已核算，是否需要重新核算？"), QString(), QuestionButtons::YesNo, this);
    });
    switch (result) {
    case SalarySaveResult::NoAccount:
        show_balloon(account_, QStringLiteral("请选择帐户！"));
        return false;
    case SalarySaveResult::BadYear:
        show_balloon(year_, QStringLiteral("年份错误！"));
        return false;
    case SalarySaveResult::BadMonth:
        show_balloon(month_, QStringLiteral("月份错误！"));
        return false;
    case SalarySaveResult::Saved:
        // Only a saved sheet closes the dialog; results other than the three with a notice return
        // false without a message.
        accept();
        return true;
    default:
        return false;
    }
}
