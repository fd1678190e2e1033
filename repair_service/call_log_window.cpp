/*
 * Shows logged calls from ldrz in a docked page, filtered by a date range and a phone-number
 * fragment, newest ID first and one page at a time. A query builds condition_ and reads from
 * offset 0. The paging buttons reuse condition_, with offset_ moved by one page size. Meanwhile
 * counter_ keeps counting the total between events, updating the label and re-reading a page that
 * waited for its rows. Each row looks up the first khsj partner whose GDDH or YDDH equals the
 * number. Ticked rows are deleted in one statement, after which the list is queried again from its
 * first page.
 */
#include "repair_service/call_log_window.h"
#include "app_frame/stored_records.h"
#include "repair_service/complaint_widgets.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/operation_log.h"
#include "app_frame/paged_list.h"
#include "app_frame/prompt.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/wait_cursor.h"
#include "repair_service/caller_number.h"
#include "storage/database.h"
#include "storage/sliced_page.h"
#include "storage/sliced_count.h"

#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The tick column and the hidden ldrz ID column, matching the ten widths and titles given to
// set_up_grid.
constexpr int kTickColumn = 8;
constexpr int kIdColumn = 9;

} // namespace

CallLogWindow::CallLogWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CallLogWindow"));
    setWindowTitle(QStringLiteral("来电日志"));
    // The count goes on between events: its total follows on the label, and
    // a page shown waiting for its rows is read once they are counted.
    counter_ = make_list_counter(
        this,
        [this](qint64 total, bool final, int, int rows, int page_size) { show_call_total(total, final, rows, page_size); },
        [this] { fill_call_log_page(offset_, effective_page_size()); });

    // query_call_log acts only on button indexes 1, 3 and 4; the empty entries at 0 and 2 do
    // nothing there.
    QToolBar* toolbar = make_numbered_toolbar(this, QStringLiteral("工具条日志"),
                                              {{QString(), QString()},
                                               {QStringLiteral("查询"), QStringLiteral("查询数据")},
                                               {QString(), QString()},
                                               {QStringLiteral("打印"), QStringLiteral("打印列表")},
                                               {QStringLiteral("导出"), QStringLiteral("导出Excel")}},
                                              [this](int b) { query_call_log(b); });
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* filters = named(new QFrame(this), QStringLiteral("外形框2"));
    filters->setFrameShape(QFrame::StyledPanel);
    first_ = named(new QDateEdit(filters), QStringLiteral("日期框1"));
    last_ = named(new QDateEdit(filters), QStringLiteral("日期框2"));
    for (QDateEdit* d : {first_, last_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    fragment_ = named(new QLineEdit(filters), QStringLiteral("编辑框3"));
    // Pressing Return in the fragment box runs the same query as button 1.
    connect(fragment_, &QLineEdit::returnPressed, this, [this] { query_call_log(1); });
    auto* filter_row = new QHBoxLayout(filters);
    filter_row->setContentsMargins(4, 2, 4, 2);
    filter_row->addWidget(new QLabel(QStringLiteral("日期："), filters));
    filter_row->addWidget(first_);
    filter_row->addWidget(new QLabel(QStringLiteral("－"), filters));
    filter_row->addWidget(last_);
    filter_row->addSpacing(12);
    filter_row->addWidget(new QLabel(QStringLiteral("电话号码"), filters));
    filter_row->addWidget(fragment_);
    filter_row->addStretch(1);

    grid_ = named(new DataGrid(this), QStringLiteral("高级表格1"));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu's delete acts on all ticked rows, not on the row under the cursor.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("右键"));
        menu.addAction(QStringLiteral("删除"), this, &CallLogWindow::delete_call_log_rows);
        menu.exec(grid_->viewport()->mapToGlobal(at));
    });

    auto* pager = named(new QFrame(this), QStringLiteral("外形框1"));
    previous_ = named(new QPushButton(QStringLiteral("上页"), pager), QStringLiteral("超级按钮_上页"));
    next_ = named(new QPushButton(QStringLiteral("下页"), pager), QStringLiteral("超级按钮_下页"));
    count_label_ = named(new QLabel(QStringLiteral("显示"), pager), QStringLiteral("显示标签"));
    connect(previous_, &QPushButton::clicked, this, &CallLogWindow::previous_page);
    connect(next_, &QPushButton::clicked, this, &CallLogWindow::next_page);
    auto* pager_row = new QHBoxLayout(pager);
    pager_row->setContentsMargins(4, 2, 4, 2);
    pager_row->addWidget(count_label_, 1);
    pager_row->addWidget(previous_);
    pager_row->addWidget(next_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(filters);
    layout->addWidget(grid_, 1);
    layout->addWidget(pager);

    dock_page(this);
    set_up_grid(grid_, 22, 1, {60, 120, 100, 80, 80, 120, 100, 150, 40, 0},
                {QStringLiteral("编号"), QStringLiteral("来电号码"), QStringLiteral("来电日期"),
                 QStringLiteral("来电时间"), QStringLiteral("名称"), QStringLiteral("地址"),
                 QStringLiteral("建档日期"), QStringLiteral("留言"), QStringLiteral("选"), QString()});
    // Rows are read from 1 onward; setRowCount(1) empties the list and keeps row 0.
    grid_->set_check_column(kTickColumn);
    const QDate today = business_day();
    last_->setDate(today);
    // The default range runs from 30 days before the business day up to that day.
    first_->setDate(today.addDays(-30));
    // This is a callback, so the condition is built from the filter values at the moment a query
    // keeps it.
    set_list_condition(grid_, [this] {
        return print_condition({{QStringLiteral("日期"), print_period(print_value(first_), print_value(last_))},
                                {QStringLiteral("电话号码"), fragment_->text()}});
    });
    query_call_log(1);
}

void CallLogWindow::query_call_log(int button)
{
    if (button == 1) {
        // The page's reading within the turn counts the condition's working out.
        counter_->begin_page_turn();
        condition_ = call_log_condition(first_->date().toString(QStringLiteral("yyyy-MM-dd")),
                                        last_->date().toString(QStringLiteral("yyyy-MM-dd")), fragment_->text());
        keep_list_condition(grid_);
        fill_call_log_page(0, effective_page_size());
    } else if (button == 3) {
        // The print heading carries the window title, the condition kept at the last query and the
        // count label's current text.
        show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_), count_label_->text()}, this);
    } else if (button == 4) {
        export_grid_to_excel(grid_, this);
    }
}

bool CallLogWindow::fill_call_log_page(int offset, int size)
{
    WaitCursor wait;
    // The grid is emptied and both buttons disabled first; after a failed read they stay that way.
    grid_->setRowCount(1);
    previous_->setEnabled(false);
    next_->setEnabled(false);
    // Negative offsets clamp to 0. With a page size of 50, going back from offset 20 reads from 0.
    offset = std::max(offset, 0);
    offset_ = offset;
    // The counter takes the ID bounds of the current condition before each page read.
    counter_->set_id_bounds_sql(condition_.id_bounds);
    // A count that holds no slices reads the page through the date index.
    const QString columns = QStringLiteral("LDHM, RQ, SJ, LY, ID");
    const SlicedPage page = read_sliced_page(
        g_database, *counter_, QStringLiteral("ldrz"),
        QStringLiteral("where ") + condition_.sliced + QStringLiteral(" order by ID desc"), columns, offset, size,
        counter_->take_page_turn_ms(),
        QStringLiteral("select ") + columns + QStringLiteral(" from ldrz where ") + condition_.test
            + QStringLiteral(" order by ID desc limit ?,?"));
    if (!page.ok) {
        counter_->stop();
        show_db_error(QStringLiteral("ldrz"), QStringLiteral("数据查询出错啦！"));
        return false;
    }
    follow_sliced_page(*counter_, page, static_cast<int>(page.rows.size()), size);
    // Row numbers restart at 1 on each page instead of counting across pages.
    int n = 0;
    for (const QStringList& call : page.rows) {
        const QString& number = call[0];
        QString name, address, created;
        RecordSet partner;
        // Each call row runs one partner query and uses only the first match. With no match, the
        // name, address and date cells stay empty.
        if (partner.open(QStringLiteral("select MC, LXDZ, ZDRQ from khsj where GDDH=? or YDDH=?"), {number, number})
            && partner.next()) {
            name = partner.text(0);
            address = partner.text(1);
            created = partner.text(2);
        }
        const int row = grid_->append_row();
        grid_->set_row_texts(row, {QString::number(++n), number, call[1], call[2], name, address, created, call[3],
                                   QString(), call[4]});
        // The tick cell starts clear and is the only cell made editable.
        grid_->set_checked(row, kTickColumn, false);
        grid_->set_read_only(row, kTickColumn, row, kTickColumn, false);
    }
    // show_list_count sets the next button; only the previous button is decided here, by whether
    // this page starts after offset 0.
    show_call_total(page.total, page.counted, static_cast<int>(page.rows.size()), size);
    previous_->setEnabled(offset > 0);
    return true;
}

void CallLogWindow::show_call_total(qint64 total, bool counted, int rows, int page_size)
{
    show_list_count(count_label_, next_, total, counted, offset_, rows, page_size);
}

void CallLogWindow::next_page()
{
    fill_call_log_page(offset_ + effective_page_size(), effective_page_size());
}

void CallLogWindow::previous_page()
{
    fill_call_log_page(offset_ - effective_page_size(), effective_page_size());
}

void CallLogWindow::delete_call_log_rows()
{
    QVariantList ids;
    QStringList numbers;
    // Collects the ID and the number of every ticked row, from row 1 to the last.
    for (int r = 1; r <= grid_->last_row(); ++r)
        if (grid_->is_checked(r, kTickColumn)) {
            ids << grid_->cell_text(r, kIdColumn);
            numbers << grid_->cell_text(r, 1);
        }
    if (ids.isEmpty()) {
        show_message(QStringLiteral("请选择要删除的信息！"));
        return;
    }
    if (!ask_question(QStringLiteral("确定要删除已选择的信息条目吗？\r\n\r\n删除后不能恢复！！")))
        return;
    // One placeholder per ID; for example, three ticked rows give ?,?,?.
    const QString marks = QStringList(ids.size(), QStringLiteral("?")).join(QLatin1Char(','));
    if (!g_database.execute(QStringLiteral("delete from ldrz where ID in (") + marks + QLatin1Char(')'), ids)) {
        show_db_error(QStringLiteral("ldrz"), QStringLiteral("数据删除出错啦！"));
        return;
    }
    // The log records the phone numbers, not the IDs.
    write_operation_log(QStringLiteral("删除【来电日志数据】电话号码为：{") + numbers.join(QLatin1Char(','))
                        + QLatin1Char('}'));
    show_message(QStringLiteral("数据已删除！"), QStringLiteral("操作成功"));
    // The new query returns to the first page, whatever page was shown before.
    query_call_log(1);
}
