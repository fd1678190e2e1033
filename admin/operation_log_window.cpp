/*
 * A dialog that lists the operation log a page at a time, fills the search boxes with the chosen
 * row's operator and text, exports or prints the list, and clears a date range from a floating
 * panel. build_log_query(0) turns the boxes into condition_ and calls fill_operation_log, which
 * reads through counter_. The counter goes on counting between events and calls show_log_total, or
 * refills the page once its rows are counted. page_offset_ and condition_ are kept so that the
 * paging buttons and that refill reread the same search. g_log_order_id narrows the search to one
 * order and is cleared when the window is destroyed.
 */
#include "admin/operation_log_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/date_range_dialog.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/paged_list.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "storage/database.h"
#include "storage/sliced_page.h"
#include "storage/sliced_count.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum Column { ColumnNumber, ColumnDate, ColumnOperator, ColumnAction, ColumnId };

QPushButton* push_button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(caption.trimmed());
    return b;
}

} // namespace

OperationLogWindow::OperationLogWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OperationLogWindow"));
    setWindowTitle(QStringLiteral("操作日志"));
    resize(830, 560);  // the four columns side by side
    // The count goes on between events: its total follows on the page
    // label, and a page shown waiting for its rows is read once they are
    // counted.
    counter_ = make_list_counter(
        this,
        [this](qint64 total, bool final, int, int rows, int page_size) { show_log_total(total, final, rows, page_size); },
        [this] { fill_operation_log(page_offset_, effective_page_size(), condition_); });

    // Search area.
    from_ = new_date_box(QStringLiteral("日期框1"), this);
    to_ = new_date_box(QStringLiteral("日期框2"), this);
    operator_ = new QLineEdit(this);
    operator_->setObjectName(QStringLiteral("名称编辑框"));
    action_ = new QPlainTextEdit(this);
    action_->setObjectName(QStringLiteral("备注编辑框"));
    action_->setFixedHeight(56);
    auto* clear = new QToolButton(this);
    clear->setObjectName(QStringLiteral("清除条件"));
    clear->setText(QStringLiteral("×"));
    clear->setToolTip(QStringLiteral("清除搜索条件"));
    connect(clear, &QToolButton::clicked, this, &OperationLogWindow::clear_search_texts);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("工具条_日志"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The indexes 0, 2 and 3 select search, export and print in build_log_query.
    toolbar_->addAction(QStringLiteral(" 搜 索 "), this, [this] { build_log_query(0); });
    toolbar_->addSeparator();
    toolbar_->addAction(QStringLiteral("导出"), this, [this] { build_log_query(2); });
    toolbar_->addAction(QStringLiteral("打印"), this, [this] { build_log_query(3); });

    auto* search = new QGridLayout;
    search->addWidget(new QLabel(QStringLiteral("日期范围"), this), 0, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(from_);
    dates->addWidget(new QLabel(QStringLiteral("－－"), this));
    dates->addWidget(to_);
    dates->addSpacing(12);
    dates->addWidget(new QLabel(QStringLiteral("执行员工："), this));
    dates->addWidget(operator_, 1);
    dates->addWidget(toolbar_);
    search->addLayout(dates, 0, 1, 1, 2);
    search->addWidget(new QLabel(QStringLiteral("详细内容："), this), 1, 0, Qt::AlignTop);
    search->addWidget(action_, 1, 1);
    search->addWidget(clear, 1, 2, Qt::AlignTop | Qt::AlignLeft);
    // The detail box is 100 px narrower than the search area.
    search->setColumnMinimumWidth(2, 100 - search->horizontalSpacing());

    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    // Row 0 is the heading and data starts at row 1. The ID column's width of 0 keeps it out of
    // sight, yet show_row_detail still reads it.
    set_up_grid(grid_, 22, 1, {30, 130, 170, 450, 0},
                {QStringLiteral("NO"), QStringLiteral("日期"), QStringLiteral("员工"), QStringLiteral("登录日志"),
                 QStringLiteral("ID")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(grid_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previous_row, int) {
                // Only a change of row rereads the detail; moving between cells of the same row
                // does not.
                if (row != previous_row)
                    show_row_detail(row);
            });
    // Any press on the grid closes the clean-up panel that lies over it.
    connect(grid_, &QTableWidget::cellPressed, this, [this] { clean_panel_->hide(); });

    // Bottom row: 清理 at the left, the page bar at the right.
    clean_ = push_button(QStringLiteral("清理"), this);
    connect(clean_, &QPushButton::clicked, this, &OperationLogWindow::toggle_clean_panel);
    previous_ = push_button(QStringLiteral("上页"), this);
    next_ = push_button(QStringLiteral("下页"), this);
    connect(previous_, &QPushButton::clicked, this, &OperationLogWindow::previous_page);
    connect(next_, &QPushButton::clicked, this, &OperationLogWindow::next_page);
    page_label_ = new QLabel(this);
    page_label_->setObjectName(QStringLiteral("显示标签"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(clean_);
    bottom->addStretch(1);
    bottom->addWidget(page_label_);
    bottom->addWidget(previous_);
    bottom->addWidget(next_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(search);
    layout->addWidget(grid_, 1);
    layout->addSpacing(2);
    layout->addLayout(bottom);

    // The clean-up panel lies over the grid's lower left corner.
    clean_panel_ = new QGroupBox(QStringLiteral("清除条件"), this);
    clean_panel_->setObjectName(QStringLiteral("价格外形框3"));
    clean_from_ = new_date_box(QStringLiteral("日期框3"), clean_panel_);
    clean_to_ = new_date_box(QStringLiteral("日期框4"), clean_panel_);
    include_orders_ = new QCheckBox(QStringLiteral("包含维修操作记录"), clean_panel_);
    include_orders_->setObjectName(QStringLiteral("选择框1"));
    auto* ok = push_button(QStringLiteral("确定"), clean_panel_);
    auto* cancel = push_button(QStringLiteral("取消"), clean_panel_);
    connect(ok, &QPushButton::clicked, this, &OperationLogWindow::run_clean_up);
    connect(cancel, &QPushButton::clicked, clean_panel_, &QWidget::hide);
    auto* panel = new QGridLayout(clean_panel_);
    panel->addWidget(new QLabel(QStringLiteral("日期范围"), clean_panel_), 0, 0, 1, 2);
    panel->addWidget(new QLabel(QStringLiteral("从"), clean_panel_), 1, 0);
    panel->addWidget(clean_from_, 1, 1);
    panel->addWidget(new QLabel(QStringLiteral("至"), clean_panel_), 2, 0);
    panel->addWidget(clean_to_, 2, 1);
    panel->addWidget(include_orders_, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    panel->addLayout(buttons, 4, 0, 1, 2);
    clean_panel_->setAutoFillBackground(true);
    clean_panel_->adjustSize();
    // The panel is a child of the dialog but sits in no layout, so it floats and place_clean_panel
    // positions it each time it is shown.
    clean_panel_->hide();

    // The first search runs at once with the starting dates of the boxes.
    build_log_query(0);
}

OperationLogWindow::~OperationLogWindow()
{
    // The shared order id is cleared so it no longer narrows a search once this window is gone.
    g_log_order_id.clear();
}

void OperationLogWindow::build_log_query(int index)
{
    if (index == 0) {
        // The page's reading within the turn counts the condition's working out.
        counter_->begin_page_turn();
        // The boxes are read only here. Paging and the counter's refill reuse condition_, even
        // after show_row_detail has overwritten the boxes with a row's text.
        condition_ = operation_log_condition(from_->date(), to_->date(), operator_->text(), action_->toPlainText(),
                                             g_log_order_id);
        // The boxes show the current row's operator and text once a row is
        // chosen; a print states what the list was searched for.
        keep_list_condition(grid_,
                            print_condition({{QStringLiteral("日期范围"), print_period(print_value(from_), print_value(to_))},
                                             {QStringLiteral("执行员工"), operator_->text()},
                                             {QStringLiteral("详细内容"), action_->toPlainText()}}));
        // A new search always starts at offset 0.
        fill_operation_log(0, effective_page_size(), condition_);
    } else if (index == 2) {
        export_grid_to_excel(grid_, this);
    } else if (index == 3) {
        // The print carries the title, the kept search description and the current page label.
        show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_), page_label_->text()}, this);
    }
}

bool OperationLogWindow::fill_operation_log(int offset, int page_size, const LogCondition& condition)
{
    // Both paging buttons stay off until the page is shown; the offset check and show_log_total
    // turn them on again.
    previous_->setEnabled(false);
    next_->setEnabled(false);
    offset = std::max(offset, 0);
    // Stored so that the counter's refill callback and the paging buttons reread this same
    // condition.
    condition_ = condition;
    page_offset_ = offset;
    const SlicedPage page =
        read_operation_log_page(*counter_, condition, offset, page_size, counter_->take_page_turn_ms());
    if (!page.ok) {
        // When the read fails, the count stops and the grid keeps only its heading row.
        counter_->stop();
        grid_->cancel_filling();
        grid_->setRowCount(1);
        return false;
    }
    follow_sliced_page(*counter_, page, static_cast<int>(page.rows.size()), page_size);
    // The rows on screen at once, the others a step at a time between events.
    QList<GridRow> rows;
    rows.reserve(page.rows.size());
    for (const QStringList& r : page.rows)
        rows.append({{QString::number(rows.size() + 1), r[LogDate], r[LogOperator], r[LogAction], r[LogId]},
                     QColor()});
    {
        // Signals are blocked so that filling does not fire currentCellChanged for every row; the
        // first row's detail is shown once, after the block.
        const QSignalBlocker quiet(grid_);
        grid_->cancel_filling();
        grid_->setRowCount(1);
        grid_->set_rows(1, std::move(rows));
    }
    show_log_total(page.total, page.counted, static_cast<int>(page.rows.size()), page_size);
    // Previous is enabled only when a whole page fits before this one: offset 20 with size 20
    // gives 0 ≥ 0, so it is on; offset 10 gives −10, so it is off.
    previous_->setEnabled(offset - page_size >= 0);
    // Row 1 exists only when the page got rows, so an empty result leaves the boxes as the user
    // typed them.
    if (grid_->last_row() >= 1) {
        grid_->setCurrentCell(1, 1);
        show_row_detail(1);
    }
    return true;
}

void OperationLogWindow::show_log_total(qint64 total, bool counted, int rows, int page_size)
{
    // Counted so far, the total holds the page at least; a full page leaves
    // the next one open.
    if (!counted)
        total = std::max<qint64>(total, static_cast<qint64>(page_offset_) + rows);
    page_label_->setText(log_page_label(total, page_offset_, page_size, counted));
    // Once counting is finished, Next is on while rows remain past this page (offset 20, size 20,
    // total 45: 40 < 45). While counting, only a full page enables it.
    next_->setEnabled(counted ? page_offset_ + page_size < total : rows >= page_size);
}

void OperationLogWindow::previous_page()
{
    const int size = effective_page_size();
    // The offset is clamped at 0, so the step back never goes negative.
    fill_operation_log(std::max(0, page_offset_ - size), size, condition_);
}

void OperationLogWindow::next_page()
{
    const int size = effective_page_size();
    // There is no upper check here; the Next button is enabled only when show_log_total finds more
    // rows.
    fill_operation_log(page_offset_ + size, size, condition_);
}

void OperationLogWindow::show_row_detail(int row)
{
    // Row 0 is the heading, so rows below 1 or past the last are ignored.
    if (row < 1 || row > grid_->last_row())
        return;
    RecordSet rs;
    // The row is fetched again by its hidden ID, so the boxes get MC and SZ from the table rather
    // than from the grid cells.
    if (!rs.open(QStringLiteral("select MC, SZ from czjl where ID=?"), {grid_->cell_text(row, ColumnId)})) {
        show_db_error(QStringLiteral("czjl"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    // A row that has been deleted since the page was read leaves the boxes unchanged.
    if (!rs.next())
        return;
    operator_->setText(rs.text(0));
    action_->setPlainText(rs.text(1));
}

void OperationLogWindow::clear_search_texts()
{
    operator_->clear();
    action_->clear();
}

void OperationLogWindow::toggle_clean_panel()
{
    if (clean_panel_->isVisible()) {
        clean_panel_->hide();
        return;
    }
    place_clean_panel();
    clean_panel_->show();
    clean_panel_->raise();
}

void OperationLogWindow::place_clean_panel()
{
    const QRect g = grid_->geometry();
    clean_panel_->adjustSize();
    // g.bottom()+1 is the grid's lower edge, so the panel's bottom lines up with it at the grid's
    // left side.
    clean_panel_->move(g.left(), g.bottom() + 1 - clean_panel_->height());
}

void OperationLogWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // clean_panel_ is tested because the constructor creates it only after resize has already been
    // called.
    if (clean_panel_ && clean_panel_->isVisible())
        place_clean_panel();
}

void OperationLogWindow::run_clean_up()
{
    clean_panel_->hide();
    // The panel is hidden before the question, and nothing is deleted unless the answer is Yes.
    if (!ask_question(QStringLiteral("确定进行清理操作吗？\r\n\r\n数据删除后不能再恢复，请慎重操作！"), QString(),
                      QuestionButtons::YesNo, this))
        return;
    // After a successful delete, the list is searched again from the first page, using whatever
    // the search boxes hold at that moment.
    if (clean_operation_log(clean_from_->date(), clean_to_->date(), include_orders_->isChecked()))
        build_log_query(0);
}

void register_operation_log_window()
{
    // The window is registered by name; every request creates a new window without a parent.
    register_window(QStringLiteral("OperationLogWindow"),
                    [](const WindowRequest&) { return new OperationLogWindow; });
}
