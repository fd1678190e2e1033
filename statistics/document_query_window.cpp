/*
 * Builds the document query page: a search panel of dates, kind, party and further conditions
 * above a grid of document rows and a status bar of totals. build_document_query turns the panel
 * into a condition through the free function of the same name, keeps it in condition_, and leaves
 * the first page to first_page_, which fills it now or on a later turn. Paging then calls
 * fill_document_query with offset_ and the kept condition. Meanwhile counter_ counts the
 * condition's rows between events and rewrites the page label, the Next button and the status text
 * as its total grows. Row commands read the document's key from the grid's hidden last column.
 */
#include "statistics/document_query_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/paged_list.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/open_document.h"
#include "stock/stock_panels.h"
#include "storage/ini_file.h"
#include "storage/sliced_count.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

// set_panel_height shows the second row only above 60, so 56 hides it and 79 shows it;
// toggle_search_panel writes one of these two to the ini file.
constexpr int kCollapsedHeight = 56;
constexpr int kExpandedHeight = 79;

// The button has no parent here; the layout that receives it reparents it to the window. The
// object name lets it be found with findChild.
QPushButton* button(const QString& name, const QString& text)
{
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    // As wide as the caption, not the style's 80 pixels: the search row of
    // the page fits a 1 280 pixel screen.
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(text) + 24);
    return b;
}

// Sets only a lower bound on the width, so the layout may still widen the combo.
QComboBox* combo(const QString& name, int width)
{
    auto* c = new QComboBox;
    c->setObjectName(name);
    c->setMinimumWidth(width);
    return c;
}

}  // namespace

DocumentQueryWindow::DocumentQueryWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DocumentQueryWindow"));
    setWindowTitle(QStringLiteral("综合单据查询"));
    // The count goes on between events: its total follows on the page label,
    // and a page shown waiting for its rows is read once they are counted.
    counter_ = make_list_counter(
        this,
        [this](qint64 total, bool final, int offset, int rows, int page_size) {
            // While counting, the total is raised to at least the rows already reached, so the
            // label never shows fewer than are on screen: for example, 150 counted so far with a
            // page of 50 rows at offset 200 shows 250.
            if (!final)
                total = std::max<qint64>(total, static_cast<qint64>(offset) + rows);
            page_label_->setText(document_query_page_label(total, offset, page_size, final));
            // Once final, Next needs a later page to start before the total: at offset 200 with a
            // page size of 100 and a total of 300, 300 < 300 is false. Before that, only a full
            // page suggests more rows.
            next_->setEnabled(final ? offset + page_size < total : rows >= page_size);
            // The status bar's copy of the page text follows the count too.
            if (status_rows_->text().startsWith(QStringLiteral("共计")))
                show_selection();
        },
        [this] { fill_document_query(offset_, effective_page_size(), condition_); });

    from_ = make_list_date_box(QStringLiteral("日期框1"));
    to_ = make_list_date_box(QStringLiteral("日期框2"));
    kinds_ = combo(QStringLiteral("组合框1_类型"), 130);
    party_ = combo(QStringLiteral("组合框_往来单位"), 160);
    // eventFilter catches Delete on this combo to clear its selection.
    party_->installEventFilter(this);
    auto* pick_partner = button(QStringLiteral("超级按钮_客户选择"), QStringLiteral("客户"));
    auto* pick_brand = button(QStringLiteral("超级按钮_品牌厂家选择"), QStringLiteral("厂家"));
    auto* pick_staff = button(QStringLiteral("超级按钮_员工选择"), QStringLiteral("员工"));
    pick_partner->setToolTip(QStringLiteral("显示往来单位（客户）信息"));
    pick_brand->setToolTip(QStringLiteral("显示厂家品牌信息"));
    pick_staff->setToolTip(QStringLiteral("显示员工信息"));
    auto* store = combo(QStringLiteral("组合框_门店"), 90);
    number_ = new QLineEdit;
    number_->setObjectName(QStringLiteral("编辑框_单号"));
    remark_ = new QLineEdit;
    remark_->setObjectName(QStringLiteral("编辑框_备注"));
    salesman_ = combo(QStringLiteral("组合框_业务员"), 100);
    audit_ = combo(QStringLiteral("组合框_审核"), 80);
    // The blank item and index -1 both mean no audit filter, since build_document_query clamps -1
    // to 0.
    audit_->addItems({QString(), QStringLiteral("已审核"), QStringLiteral("未审核")});
    audit_->setCurrentIndex(-1);
    auto* search = button(QStringLiteral("超级按钮_搜索"), QStringLiteral("查询"));
    previous_ = button(QStringLiteral("超级按钮_上页"), QStringLiteral("上页"));
    next_ = button(QStringLiteral("超级按钮_下页"), QStringLiteral("下页"));
    page_label_ = new QLabel;
    page_label_->setObjectName(QStringLiteral("显示标签"));
    // A long count gives way before the row outgrows the screen.
    page_label_->setMinimumWidth(60);

    panel_ = new QFrame;
    panel_->setObjectName(QStringLiteral("外形框1"));
    panel_->setFrameShape(QFrame::StyledPanel);
    panel_->setContextMenuPolicy(Qt::CustomContextMenu);
    // The first row stays visible; the second sits in more_, which set_panel_height hides or
    // shows.
    auto* first = new QHBoxLayout;
    first->addWidget(new QLabel(QStringLiteral("日期范围")));
    first->addWidget(from_);
    first->addWidget(new QLabel(QStringLiteral("－－")));
    first->addWidget(to_);
    first->addWidget(new QLabel(QStringLiteral("单据类型")));
    first->addWidget(kinds_);
    first->addWidget(new QLabel(QStringLiteral("往来单位")));
    first->addWidget(party_);
    first->addWidget(pick_partner);
    first->addWidget(pick_brand);
    first->addWidget(pick_staff);
    first->addWidget(search);
    first->addWidget(previous_);
    first->addWidget(page_label_);
    first->addWidget(next_);
    first->addStretch();
    more_ = new QWidget;
    auto* second = new QHBoxLayout(more_);
    second->setContentsMargins(0, 0, 0, 0);
    second->addWidget(new QLabel(QStringLiteral("门店")));
    second->addWidget(store);
    second->addWidget(new QLabel(QStringLiteral("单据编号")));
    second->addWidget(number_);
    second->addWidget(new QLabel(QStringLiteral("摘要备注")));
    second->addWidget(remark_);
    second->addWidget(new QLabel(QStringLiteral("业务员")));
    second->addWidget(salesman_);
    second->addWidget(new QLabel(QStringLiteral("审核")));
    second->addWidget(audit_);
    second->addStretch();
    auto* panel_layout = new QVBoxLayout(panel_);
    panel_layout->setContentsMargins(4, 4, 4, 4);
    panel_layout->addLayout(first);
    panel_layout->addWidget(more_);

    grid_ = make_list_grid();
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);

    status_ = new QStatusBar;
    status_->setObjectName(QStringLiteral("状态条1"));
    status_->setSizeGripEnabled(false);
    status_rows_ = new QLabel;
    status_amount_ = new QLabel;
    status_settled_ = new QLabel;
    status_->addWidget(status_rows_, 1);
    status_->addPermanentWidget(status_amount_);
    status_->addPermanentWidget(status_settled_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(panel_);
    layout->addWidget(grid_, 1);
    layout->addWidget(status_);

    auto* search_menu = new QMenu(QStringLiteral("搜索操作"), this);
    search_menu->setObjectName(QStringLiteral("搜索操作"));
    search_menu->addAction(QStringLiteral("清除条件"), this, [this] { clear_conditions(); });
    // toggle_ is kept so set_panel_height can switch its caption between collapse and expand.
    toggle_ = search_menu->addAction(QStringLiteral("收起搜索条件"), this, [this] { toggle_search_panel(); });
    row_menu_ = new QMenu(QStringLiteral("右键"), this);
    row_menu_->setObjectName(QStringLiteral("右键"));
    row_menu_->addAction(QStringLiteral("冲红"));
    delete_action_ = row_menu_->addAction(QStringLiteral("删除"), this, [this] { delete_current_document(); });
    unaudit_action_ = row_menu_->addAction(QStringLiteral("反审核"), this, [this] { unaudit_current_document(); });
    // The text comes from the controls at call time. build_document_query calls
    // keep_list_condition after each successful build, and printing reads kept_list_condition.
    set_list_condition(grid_, [this] {
        return print_condition({{QStringLiteral("日期范围"), print_period(print_value(from_), print_value(to_))},
                                {QStringLiteral("单据类型"), kinds_->currentText()},
                                {QStringLiteral("往来单位"), party_->currentText()},
                                {QStringLiteral("单据编号"), number_->text()},
                                {QStringLiteral("摘要备注"), remark_->text()},
                                {QStringLiteral("业务员"), salesman_->currentText()},
                                {QStringLiteral("审核"), audit_->currentText()}});
    });
    row_menu_->addAction(QStringLiteral("打印"), this, [this] {
        // settle is called before the grid is read, as fill_document_query also does, so a first
        // page still left to its own turn is dealt with first.
        first_page_.settle();
        show_grid_print_preview(grid_,
                                {windowTitle(), kept_list_condition(grid_),
                                 page_label_->text() + status_amount_->text() + status_settled_->text()},
                                this);
    });
    row_menu_->addAction(QStringLiteral("导出"), this, [this] {
        first_page_.settle();
        export_grid_to_excel(grid_, this);
    });

    connect(search, &QPushButton::clicked, this, [this] { build_document_query(); });
    connect(previous_, &QPushButton::clicked, this, [this] { previous_page(); });
    connect(next_, &QPushButton::clicked, this, [this] { next_page(); });
    // Choosing a kind runs the query at once; the other conditions wait for the search button.
    connect(kinds_, &QComboBox::activated, this, [this] { build_document_query(); });
    connect(pick_partner, &QPushButton::clicked, this, [this] { pick_party(QueryPartyKind::Partner); });
    connect(pick_brand, &QPushButton::clicked, this, [this] { pick_party(QueryPartyKind::Manufacturer); });
    connect(pick_staff, &QPushButton::clicked, this, [this] { pick_party(QueryPartyKind::Staff); });
    connect(panel_, &QWidget::customContextMenuRequested, this,
            [search_menu](const QPoint&) { search_menu->popup(QCursor::pos()); });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint&) {
        // Runs before the popup so the actions reflect the row under the cursor.
        enable_query_menu();
        row_menu_->popup(QCursor::pos());
    });
    connect(grid_, &DataGrid::double_clicked, this, [this] { open_current_document(); });
    connect(grid_, &DataGrid::header_clicked, this, [this](int column) {
        // Column 0, the audit column, does not sort.
        if (column <= 0)
            return;
        sort_grid_rows(grid_, column, grid_->column_type(column), false, sort_direction_ == 0, 1);
        // One flag for all columns: it flips on every sorting click, whichever column is clicked,
        // so a new column takes the opposite of the last sort.
        sort_direction_ = sort_direction_ == 0 ? 1 : 0;
        grid_->setFocus();
    });
    // Moving the current cell rewrites the status text's selection part.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { show_selection(); });

    // Created.
    dock_page(this);
    to_->setDate(datetime_date(g_business_date));
    // The range runs back 30 days from the business date, 31 days counting both ends.
    from_->setDate(to_->date().addDays(-30));
    // Eleven columns; the last one is untitled and zero wide and holds the key that current_key
    // and open_current_document read. Row 0 is the header, so data rows start at 1.
    set_up_grid(grid_, 22, 1, {45, 100, 120, 200, 110, 90, 90, 90, 80, 140, 0},
                {QStringLiteral("审核"), QStringLiteral("单据类型"), QStringLiteral("单号"), QStringLiteral("往来名称"),
                 QStringLiteral("日期"), QStringLiteral("业务员"), QStringLiteral("总金额"), QStringLiteral("结算"),
                 QStringLiteral("制单人"), QStringLiteral("摘要"), QString()},
                {1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1});
    // The salesman list below reads the same table the staff picker opens.
    fill_combo(QStringLiteral("klb"), kinds_, QStringLiteral("MC"),
               QStringLiteral("XT ='1' and SHWL like'%{启用单据:真}%'order by PX"));
    // build_document_query sets kind_id only above index 0, so this entry means no kind filter.
    kinds_->insertItem(0, QStringLiteral("所有单据"), 0);
    kinds_->setCurrentIndex(0);
    fill_combo(QStringLiteral("ygsj"), salesman_, QStringLiteral("MC"), QStringLiteral("YWY='真' and XS<>'真'"));
    // The blank entry and index -1 both mean no salesman filter, because only index > 0 is used.
    salesman_->insertItem(0, QString(), 0);
    salesman_->setCurrentIndex(-1);
    // When the key is missing, the default "79" applies. Text that does not parse gives 0, and
    // with anything else at or below 30 it falls back to expanded; a stored 56 opens collapsed.
    const int height = read_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("高度"), QStringLiteral("79")).toInt();
    set_panel_height(height > 30 ? height : kExpandedHeight);
    // The page opens with the default query already run.
    build_document_query();
}

bool DocumentQueryWindow::panel_expanded() const
{
    // isVisibleTo asks whether more_ would show with panel_, which also holds before the window is
    // shown, as in the constructor.
    return more_->isVisibleTo(panel_);
}

void DocumentQueryWindow::set_panel_height(int height)
{
    // 60 lies between kCollapsedHeight and kExpandedHeight.
    const bool expanded = height > 60;
    more_->setVisible(expanded);
    toggle_->setText(expanded ? QStringLiteral("收起搜索条件") : QStringLiteral("更多搜索条件"));
}

void DocumentQueryWindow::toggle_search_panel()
{
    const int height = panel_expanded() ? kCollapsedHeight : kExpandedHeight;
    set_panel_height(height);
    // Saved so the next window opens with the panel the same way.
    write_ini(g_config_path, QStringLiteral("设置"), QStringLiteral("高度"), QString::number(height));
}

void DocumentQueryWindow::clear_conditions()
{
    // Dates and kind stay as they are, and the query is not run again.
    audit_->setCurrentIndex(-1);
    salesman_->setCurrentIndex(-1);
    party_->setCurrentIndex(-1);
    number_->clear();
    remark_->clear();
}

void DocumentQueryWindow::build_document_query()
{
    // The page's reading within the turn counts the condition's working out.
    counter_->begin_page_turn();
    DocumentQueryFilter f;
    f.from_date = date_to_text(make_datetime(from_->date()), 0);
    f.to_date = date_to_text(make_datetime(to_->date()), 0);
    if (kinds_->currentIndex() > 0)
        f.kind_id = kinds_->currentData().toString();
    // The item's id and party kind come from two data roles, Qt::UserRole and the one after it.
    if (party_->currentIndex() >= 0) {
        f.party_id = party_->currentData().toString();
        f.party_kind = static_cast<QueryPartyKind>(party_->currentData(Qt::UserRole + 1).toInt());
    }
    f.expanded = panel_expanded();
    f.number = number_->text();
    f.remark = remark_->text();
    if (salesman_->currentIndex() > 0)
        f.salesman_id = salesman_->currentData().toString();
    f.audit_index = std::max(0, audit_->currentIndex());
    const auto condition = ::build_document_query(f);
    // A failed build leaves condition_, offset_ and the shown rows as they were.
    if (!condition)
        return;
    condition_ = *condition;
    keep_list_condition(grid_);
    // A condition that took the turn's share (the index asked for a text's
    // candidates) leaves the page to the next turn.
    offset_ = 0;
    // The lambda captures only this, so it reads condition_ when it runs, and it always fills from
    // offset 0.
    first_page_.show(this, g_database, *counter_, QStringLiteral("wxsj"), QString(),
                     [this] { fill_document_query(0, effective_page_size(), condition_); });
}

void DocumentQueryWindow::show_selection()
{
    // rowCount() - 1 leaves out header row 0: 20 documents give 21 rows and "20/". A currentRow of
    // -1 shows as 0.
    status_rows_->setText(page_label_->text() + QStringLiteral("     选中：") + QString::number(grid_->rowCount() - 1)
                          + QLatin1Char('/') + QString::number(std::max(grid_->currentRow(), 0)));
}

bool DocumentQueryWindow::fill_document_query(int offset, int count, const QString& condition)
{
    first_page_.settle();
    // Both paging buttons stay disabled if the read fails, since the later lines are not reached.
    previous_->setEnabled(false);
    next_->setEnabled(false);
    WaitCursor wait;
    const DocumentQueryPage page = ::fill_document_query(offset, count, condition, counter_);
    // On failure the count stops and only the header row remains. offset_, the page label and the
    // totals keep their old values.
    if (!page.ok) {
        counter_->stop();
        grid_->setRowCount(1);
        return false;
    }
    // A counted page already knows its total; otherwise the counter follows this page's offset,
    // row count and size.
    if (page.counted)
        counter_->leave_page();
    else
        counter_->follow_page(offset, static_cast<int>(page.rows.size()), count, page.waiting);
    page_label_->setText(page.page_text);
    // The rows on screen at once, the others a step at a time between events
    // (a page with a reversed document writes them all for its colour).
    QList<GridRow> rows;
    rows.reserve(page.rows.size());
    for (const DocumentQueryRow& row : page.rows)
        rows.append({row.texts, QColor()});
    // Stops any stepwise filling left from the previous page before its rows are replaced.
    grid_->cancel_filling();
    grid_->setRowCount(1);
    grid_->set_rows(1, std::move(rows));
    for (int i = 0; i < page.rows.size(); ++i)
        if (page.rows.at(i).reversed)
            grid_->set_range_foreground(i + 1, 0, i + 1, grid_->last_column(), windows_colour(255));
    // "n/1" marks the first row as current, matching the setCurrentCell below; an empty page shows
    // "0/0".
    status_rows_->setText(QString::number(page.rows.size()) + QLatin1Char('/') + QString::number(page.rows.isEmpty() ? 0 : 1));
    status_amount_->setText(QStringLiteral(" 合计金额：") + money_text(page.amount_total));
    status_settled_->setText(QStringLiteral(" 本次结算：") + money_text(page.settled_total));
    // offset_ moves only on success, so a failed Next leaves paging where it was.
    offset_ = offset;
    previous_->setEnabled(page.previous_enabled);
    // The count's progress callback may change next_ again later.
    next_->setEnabled(page.next_enabled);
    if (grid_->rowCount() > 1)
        grid_->setCurrentCell(1, 1);
    return true;
}

void DocumentQueryWindow::previous_page()
{
    const int size = effective_page_size();
    // No move when it would go below 0: at offset 50 with size 100, nothing happens.
    if (offset_ - size >= 0)
        fill_document_query(offset_ - size, size, condition_);
}

void DocumentQueryWindow::next_page()
{
    const int size = effective_page_size();
    // No bound here: it is reached through next_, whose enabling is set by fill_document_query and
    // the count.
    fill_document_query(offset_ + size, size, condition_);
}

void DocumentQueryWindow::pick_party(QueryPartyKind kind)
{
    const QString table = kind == QueryPartyKind::Partner ? QStringLiteral("khsj")
                          : kind == QueryPartyKind::Manufacturer ? QStringLiteral("dqpp")
                                                            : QStringLiteral("ygsj");
    const QString id = run_picker(table);
    // An empty id means the picker was left without a choice.
    if (id.isEmpty())
        return;
    // Partner and staff picks clear the party first; a manufacturer pick leaves the current item
    // until show_record_in_combo_by_name sets it.
    if (kind != QueryPartyKind::Manufacturer)
        party_->setCurrentIndex(-1);
    show_record_in_combo_by_name(table, party_, id, kind);
}

QStringList DocumentQueryWindow::current_key() const
{
    const int row = grid_->currentRow();
    if (row < 1 || row > grid_->last_row())
        return {};
    const QStringList key = grid_->cell_text(row, grid_->last_column()).split(QLatin1Char('|'));
    // The key has exactly two parts split at '|'. Text with no bar, or with two bars, gives an
    // empty list, and row commands then do nothing.
    return key.size() == 2 ? key : QStringList();
}

void DocumentQueryWindow::open_current_document()
{
    const int row = grid_->currentRow();
    if (row > 0 && row <= grid_->last_row()) {
        // The whole last-column text is passed on, not split.
        open_document(grid_->cell_text(row, grid_->last_column()));
        // The window may have saved, audited or deleted the document.
        refresh_shown_page();
    }
}

void DocumentQueryWindow::refresh_shown_page()
{
    // Nothing has been searched yet, so there is no page to read.
    if (condition_.isEmpty())
        return;
    const int row = grid_->currentRow();
    // Column 0 is not restored; at least column 1 is used.
    const int column = std::max(grid_->currentColumn(), 1);
    if (!fill_document_query(offset_, effective_page_size(), condition_))
        return;
    // The row is restored only if the new page still has it. Otherwise the first row, set by
    // fill_document_query, stays current.
    if (row >= 1 && row <= grid_->last_row())
        grid_->setCurrentCell(row, column);
}

void DocumentQueryWindow::enable_query_menu()
{
    const QStringList key = current_key();
    // With no key, the default state holds the delete and un-audit flags.
    const QueryMenuState state = key.isEmpty() ? QueryMenuState() : query_menu_state(key[0], key[1]);
    // Delete always shows and only its enabling varies; un-audit may also be hidden.
    delete_action_->setVisible(true);
    delete_action_->setEnabled(state.delete_enabled);
    unaudit_action_->setVisible(state.unaudit_visible);
    unaudit_action_->setEnabled(state.unaudit_enabled);
}

void DocumentQueryWindow::delete_current_document()
{
    const QStringList key = current_key();
    if (key.isEmpty())
        return;
    const int row = grid_->currentRow();
    // Only the grid row is removed. The page is not read again, so the totals and the page label
    // keep their earlier values.
    if (delete_document_from_query(key[0], key[1]))
        grid_->removeRow(row);
}

void DocumentQueryWindow::unaudit_current_document()
{
    const QStringList key = current_key();
    // Un-audit uses only the first part of the key; on success the page is read again at the same
    // row.
    if (!key.isEmpty() && unaudit_document_from_query(key[0]))
        refresh_shown_page();
}

bool DocumentQueryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The Delete key is consumed here, so the combo never gets it.
    if (watched == party_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        party_->setCurrentIndex(-1);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void register_document_query_window()
{
    // Registered under the name the constructor gives as objectName; the factory ignores the
    // request's contents.
    register_window(QStringLiteral("DocumentQueryWindow"),
                    [](const WindowRequest&) { return new DocumentQueryWindow; });
}
