/*
 * Window that lists complaint and rework records for a date range and kind, optionally only those
 * penalising one staff member, with a total row for that member. The toolbar queries, previews the
 * print or exports; the query is delegated to query_complaint_list and the rows are copied into
 * the grid below its row 0. A double click re-reads the record's kind and order, checks the right
 * and order access, and opens ComplaintWindow for editing through two globals.
 */
#include "repair_service/complaint_list_window.h"
#include "app_frame/stored_records.h"
#include "repair_service/complaint_widgets.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/wait_cursor.h"
#include "documents/document_rights.h"
#include "repair_service/complaint_list.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Grid columns used by the total row (label in 产生原因, amount in 单据类型) and by the hidden record ID.
constexpr int kCauseColumn = 4;
constexpr int kKindColumn = 5;
constexpr int kIdColumn = 13;

} // namespace

ComplaintListWindow::ComplaintListWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComplaintListWindow"));
    setWindowTitle(QStringLiteral("返修投诉处理"));

    // Button numbers follow these entries: 0 and 2 are separators, 1 is query, 3 print and 4
    // export, as run_complaint_list_toolbar expects.
    QToolBar* toolbar = make_numbered_toolbar(
        this, QStringLiteral("工具条1"),
        {{QString(), QString()},
         {QStringLiteral("查询"), QStringLiteral("查询数据")},
         {QString(), QString()},
         {QStringLiteral("打印"), QStringLiteral("打印列表")},
         {QStringLiteral("导出"), QStringLiteral("导出Excel")}},
        [this](int button) { run_complaint_list_toolbar(button); });
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* bar = named(new QFrame(this), QStringLiteral("外形框2"));
    bar->setFrameShape(QFrame::StyledPanel);
    first_ = named(new QDateEdit(bar), QStringLiteral("日期框1"));
    last_ = named(new QDateEdit(bar), QStringLiteral("日期框2"));
    for (QDateEdit* d : {first_, last_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    staff_ = named(new QComboBox(bar), QStringLiteral("组合框1"));
    staff_->setMinimumWidth(120);
    // The filter lets Delete clear the chosen member; see eventFilter.
    staff_->installEventFilter(this);
    complaints_ = named(new QCheckBox(QStringLiteral("投诉查询"), bar), QStringLiteral("选择框_投诉"));
    reworks_ = named(new QCheckBox(QStringLiteral("返修查询"), bar), QStringLiteral("选择框_返修"));
    complaints_->setChecked(true);
    reworks_->setChecked(true);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->addWidget(new QLabel(QStringLiteral("日期范围"), bar));
    row->addWidget(first_);
    row->addWidget(new QLabel(QStringLiteral("－－"), bar));
    row->addWidget(last_);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("被罚员工"), bar));
    row->addWidget(staff_);
    row->addSpacing(12);
    row->addWidget(complaints_);
    row->addWidget(reworks_);
    row->addStretch(1);

    grid_ = named(new DataGrid(this), QStringLiteral("高级表格1"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid_, &DataGrid::double_clicked, this, [this](int, int) { open_complaint_record(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(bar);
    layout->addWidget(grid_, 1);

    // set_up_complaint_list
    dock_page(this);
    // Only staff whose XS is not '真' are offered, and index -1 leaves no member chosen, so the
    // first query lists every record.
    fill_combo(QStringLiteral("ygsj"), staff_, QStringLiteral("MC"), QStringLiteral("XS<>'真'"));
    staff_->setCurrentIndex(-1);
    // The width 0 hides the ID column while its text stays readable.
    set_up_grid(grid_, 22, 1, {120, 110, 120, 80, 120, 80, 80, 80, 110, 95, 120, 100, 130, 0},
                {QStringLiteral("编号"), QStringLiteral("日期"), QStringLiteral("受理员"), QStringLiteral("类别"),
                 QStringLiteral("产生原因"), QStringLiteral("单据类型"), QStringLiteral("维修员"),
                 QStringLiteral("罚款金额"), QStringLiteral("处理日期"), QStringLiteral("说明"),
                 QStringLiteral("维修单号"), QStringLiteral("电话"), QStringLiteral("牌名型号"), QStringLiteral("ID")});
    // The default range runs from thirty days before the business day up to that day.
    const QDate today = business_day();
    last_->setDate(today);
    first_->setDate(today.addDays(-30));
    // The callback describes the current range, kinds and member for printing; the preview uses
    // the condition kept by keep_list_condition at the last query.
    set_list_condition(grid_, [this] {
        return print_condition(
            {{QStringLiteral("日期范围"), print_period(print_value(first_), print_value(last_))},
             {QString(), QStringList{print_value(complaints_), print_value(reworks_)}.join(QLatin1Char(' '))},
             {QStringLiteral("被罚员工"), staff_->currentText()}});
    });
}

bool ComplaintListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Delete on the combo empties the choice and is consumed (true), so the combo itself does not
    // handle the key.
    if (watched == staff_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        staff_->setCurrentIndex(-1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ComplaintListWindow::run_complaint_list_toolbar(int button)
{
    if (button == 1)
        query_complaints(QStringLiteral("ts"));
    else if (button == 3)
        show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_)}, this);
    else if (button == 4)
        export_grid_to_excel(grid_, this);
}

void ComplaintListWindow::query_complaints(const QString& table)
{
    Q_UNUSED(table);
    // At least one kind must be chosen; both checked means both kinds.
    if (!complaints_->isChecked() && !reworks_->isChecked()) {
        show_message(QStringLiteral("请选择显示返修或投诉！"));
        return;
    }
    // Rows are cut back to row 0, which is why data rows start at 1 and open_complaint_record
    // ignores row 0.
    grid_->setRowCount(1);
    keep_list_condition(grid_);
    ComplaintListQuery q;
    q.first_day = first_->date().toString(QStringLiteral("yyyy-MM-dd"));
    q.last_day = last_->date().toString(QStringLiteral("yyyy-MM-dd"));
    q.complaints = complaints_->isChecked();
    q.reworks = reworks_->isChecked();
    // A member counts only when an entry is selected; its item data becomes the ID matched against
    // CHYGID.
    if (staff_->currentIndex() >= 0)
        q.staff_id = staff_->currentData().toString();
    ComplaintListResult result;
    {
        // The wait cursor covers only the query and is restored before the grid is filled.
        WaitCursor wait;
        result = query_complaint_list(q);
    }
    // After a failed query there are no rows, so the grid stays empty; the error box has already
    // been shown.
    for (const QStringList& texts : result.rows)
        grid_->set_row_texts(grid_->append_row(), texts);
    // The total row appears only for a chosen member with listed rows: rows with penalties 20 and
    // 5 give "合计:" plus the name and money_text(25).
    if (!q.staff_id.isEmpty() && !result.rows.isEmpty()) {
        const int row = grid_->append_row();
        grid_->set_cell_text(row, kCauseColumn, QStringLiteral("合计:") + staff_->currentText());
        grid_->set_cell_text(row, kKindColumn, money_text(result.penalty_total));
    }
}

void ComplaintListWindow::open_complaint_record()
{
    const int row = grid_->currentRow();
    // Row 0 and rows whose ID cell is not a record ID are ignored.
    if (row < 1 || !is_record_id(grid_->cell_text(row, kIdColumn)))
        return;
    // The right is checked before anything is read.
    if (!check_right(QStringLiteral("2151"), true))
        return;
    const QString id = grid_->cell_text(row, kIdColumn);
    // The record's order as stored now, asked at this moment: the row may have
    // been listed before another computer changed the operator.
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KID, coalesce(WXID,'') from ts where ID=?"), {id})) {
        show_db_error(QStringLiteral("ts"), QStringLiteral("数据查询失败！"));
        return;
    }
    // A record no longer found leaves the kind and order empty, and those empty values are passed
    // on.
    const bool found = rs.next();
    const QString kind = found ? rs.text(0) : QString();
    const QString order = found ? rs.text(1) : QString();
    rs.close();
    if (!may_reach_stored_order(order))
        return;
    // ComplaintWindow reads the kind and ID from these globals, so they are set before it opens in
    // "修改" mode.
    g_complaint_kind = kind;
    g_complaint_id = id;
    open_window(QStringLiteral("ComplaintWindow"), WindowMode::Modal, QStringLiteral("修改"));
}
