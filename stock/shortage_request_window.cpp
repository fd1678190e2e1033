/*
 * Builds the shortage-request list window and drives its paging. The constructor lays out the date
 * range, the applicant combo, the toolbar, the grid and the paging buttons, docks the window, sets
 * default dates and grid columns, then runs the query button once. run_shortage_toolbar(1) stores
 * the condition in filter_ and calls query_shortage_lines(0). The paging buttons call
 * query_shortage_lines again with offset_ moved by one page, always with the stored filter, so
 * edits to the dates or applicant take effect only on the next query. A SlicedCount counter keeps
 * counting the total between events and reports to the count label and the next button through its
 * callbacks.
 */
#include "stock/shortage_request_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/paged_list.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/wait_cursor.h"
#include "stock/indexed_toolbar.h"
#include "stock/stock_panels.h"
#include "stock/stock_views.h"
#include "storage/sliced_count.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

ShortageRequestWindow::ShortageRequestWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ShortageRequestWindow"));
    setWindowTitle(QStringLiteral("缺件申请管理"));
    // The count goes on between events: its total follows on the label, and
    // a page shown waiting for its lines is read once they are counted.
    counter_ = make_list_counter(
        this,
        [this](qint64 total, bool final, int, int rows, int page_size) {
            // Each step of the count repaints the total for the page currently at offset_, final
            // or not.
            show_list_count(count_, next_, total, final, offset_, rows, page_size);
        },
        [this] { query_shortage_lines(offset_); });

    toolbar_ = make_query_print_export_toolbar(this, [this](int index) { run_shortage_toolbar(index); });
    toolbar_->setObjectName(QStringLiteral("工具条_缺件"));

    from_ = make_list_date_box(QStringLiteral("日期框1"));
    to_ = make_list_date_box(QStringLiteral("日期框2"));
    applicant_ = new QComboBox;
    applicant_->setObjectName(QStringLiteral("组合框_申请员工"));
    applicant_->setMinimumWidth(120);
    // The filter lets a key press clear the applicant choice; see eventFilter.
    applicant_->installEventFilter(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("日期范围：")));
    top->addWidget(from_);
    top->addWidget(new QLabel(QStringLiteral("－－")));
    top->addWidget(to_);
    top->addSpacing(10);
    top->addWidget(new QLabel(QStringLiteral("申请员工：")));
    top->addWidget(applicant_);
    top->addStretch();

    grid_ = make_list_grid();

    count_ = new QLabel;
    count_->setObjectName(QStringLiteral("标签_信息"));
    previous_ = new QPushButton(QStringLiteral("上页"));
    previous_->setObjectName(QStringLiteral("上一条按钮"));
    next_ = new QPushButton(QStringLiteral("下页"));
    next_->setObjectName(QStringLiteral("下一条按钮"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(count_);
    bottom->addStretch();
    bottom->addWidget(previous_);
    bottom->addWidget(next_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(toolbar_);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    connect(previous_, &QPushButton::clicked, this, [this] { show_previous_page(); });
    connect(next_, &QPushButton::clicked, this, [this] { show_next_page(); });
    connect(grid_, &DataGrid::double_clicked, this, [this](int row) { open_shortage_line_document(row); });

    // Created.
    dock_page(this);
    to_->setDate(datetime_date(g_business_date));
    // The default range ends on the business date and starts 20 days earlier, e.g. the 21st gives
    // a range from the 1st.
    from_->setDate(to_->date().addDays(-20));
    // Nine columns: an empty No column, the eight page columns, and the line ID in the last one at
    // width 0, which open_shortage_line_document reads.
    set_up_grid(grid_, 22, 1, {25, 100, 130, 100, 100, 70, 70, 120, 0},
                {QStringLiteral("No"), QStringLiteral("申请员工"), QStringLiteral("日期"), QStringLiteral("配件名称"),
                 QStringLiteral("型号"), QStringLiteral("品牌"), QStringLiteral("数量"), QStringLiteral("单据号"),
                 QString()},
                {1, 1, 1, 1, 1, 1, 2, 1, 1});
    fill_combo(QStringLiteral("ygsj"), applicant_, QStringLiteral("MC"));
    // Index -1 leaves no applicant chosen, so the first query covers every applicant.
    applicant_->setCurrentIndex(-1);
    set_list_condition(grid_, [this] {
        return print_condition({{QStringLiteral("日期范围"), print_period(print_value(from_), print_value(to_))},
                                {QStringLiteral("申请员工"), print_value(applicant_)}});
    });
    run_shortage_toolbar(1);
}

void ShortageRequestWindow::run_shortage_toolbar(int index)
{
    switch (index) {
    case 1: {
        // The page's reading within the turn counts the condition's working out.
        counter_->begin_page_turn();
        ShortageFilter filter;
        filter.kind_id = shortage_kind_id();
        // Without the shortage kind there is nothing to query, so the stored filter and the grid
        // are left as they are.
        if (filter.kind_id.isEmpty()) {
            show_message(QStringLiteral("数据库未找到！"));
            return;
        }
        // The applicant restricts the query only when one is chosen.
        if (applicant_->currentIndex() >= 0)
            filter.applicant_id = applicant_->currentData().toString();
        filter.from = date_to_text(make_datetime(from_->date()), 0);
        // The second argument makes the end date inclusive: its text runs to the end of that day.
        filter.to = date_to_text(make_datetime(to_->date()), 1);
        // Kept so that paging re-reads with this condition even if the boxes change afterwards.
        filter_ = filter;
        // Captures the printed condition now, so that printing later shows the condition this list
        // was read with.
        keep_list_condition(grid_);
        query_shortage_lines(0);
        break;
    }
    case 3:
        show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_), count_->text()}, this);
        break;
    case 4: export_grid_to_excel(grid_, this); break;
    default: break;
    }
}

void ShortageRequestWindow::query_shortage_lines(int offset)
{
    // Row 0 stays; data rows start at 1. Both buttons stay disabled if the read fails.
    grid_->setRowCount(1);
    previous_->setEnabled(false);
    next_->setEnabled(false);
    if (filter_.kind_id.isEmpty()) {
        counter_->stop();
        return;
    }
    WaitCursor wait;
    const int size = effective_page_size();
    offset_ = offset;
    // The milliseconds this page turn has already spent are passed on to the page read.
    const ShortagePage page = read_shortage_page(*counter_, filter_, offset, size, counter_->take_page_turn_ms());
    if (!page.ok) {
        counter_->stop();
        return;
    }
    follow_sliced_page(*counter_, page, static_cast<int>(page.rows.size()), size);
    grid_->setRowCount(1 + static_cast<int>(page.rows.size()));
    for (int i = 0; i < page.rows.size(); ++i)
        grid_->set_row_texts(i + 1, QStringList{QString()} + page.rows[i]);
    show_list_count(count_, next_, page.total, page.counted, offset, static_cast<int>(page.rows.size()), size);
    // Previous is enabled only when a full page lies before this one, e.g. offset 0 with size 50
    // disables it and offset 50 enables it.
    previous_->setEnabled(offset >= size);
}

void ShortageRequestWindow::show_previous_page()
{
    // Clamps at the start, e.g. offset 30 with size 50 goes back to 0.
    query_shortage_lines(std::max(0, offset_ - effective_page_size()));
}

void ShortageRequestWindow::show_next_page()
{
    query_shortage_lines(offset_ + effective_page_size());
}

void ShortageRequestWindow::open_shortage_line_document(int row)
{
    // Row 0 and rows past the data are ignored.
    if (row < 1 || row > grid_->last_row())
        return;
    // An empty result splits into one part, so the size check also catches lines whose document
    // could not be read.
    const QStringList document = shortage_line_document(grid_->cell_text(row, grid_->last_column())).split(QLatin1Char('|'));
    if (document.size() != 2) {
        show_message(QStringLiteral("数据显示失败！"));
        return;
    }
    g_stock_doc_id = document[0];
    g_stock_doc_kind = document[1];
    // The document ID and kind are handed over through g_stock_doc_id and g_stock_doc_kind, set
    // just before the window opens in 修改 mode.
    open_window(QStringLiteral("StockDocumentWindow"), WindowMode::Modal, QStringLiteral("修改"));
}

bool ShortageRequestWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Any key in the applicant combo goes back to every applicant.
    if (watched == applicant_ && event->type() == QEvent::KeyPress) {
        applicant_->setCurrentIndex(-1);
        // Returning true swallows the key, so it is never typed into the combo.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void register_shortage_request_window()
{
    register_window(QStringLiteral("ShortageRequestWindow"), [](const WindowRequest&) { return new ShortageRequestWindow; });
}
