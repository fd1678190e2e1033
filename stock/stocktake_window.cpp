/*
 * Runs a stocktake from one window. The constructor builds the top bar, tab bar, grid, bottom bar
 * and a floating options panel, and wires each control to a member. start_stocktake opens or
 * continues a stocktake, stores its number in g_stocktake_number and the warehouse and date in
 * started_warehouse_ and started_date_, and unlocks the pages; until then started_ stays false and
 * each page action returns early. Both pages are loaded through load_stocktake_grid, and the
 * caption of the move button decides whether checked uncounted rows are stored or a counted row is
 * deleted. filling_ is raised whenever the code writes cells itself, so
 * recalc_stocktake_difference reacts only to edits made by the user.
 */
#include "stock/stocktake_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/wait_cursor.h"
#include "stock/stock_document_window.h"
#include "stock/stock_panels.h"
#include "stock/stocktake.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Holds the warehouse ID of the last started stocktake; it is cleared whenever it no longer
// matches the newest stocktake row, or after a clearing.
const QString kIniSection = QStringLiteral("盘点仓库");
const QString kIniKey = QStringLiteral("最后盘点仓库ID");
// These two captions also act as the mode of the move button: move_counted_rows compares
// move_->text() with kToCounted, so the caption must only ever be set from these constants.
const QString kToCounted = QStringLiteral("未盘转已盘");
const QString kDeleteCounted = QStringLiteral("已盘删除");

// Grid columns.
constexpr int kPriceColumn = 5;
// Column indexes follow the header order given to set_up_grid; data rows start at grid row 1.
constexpr int kBookColumn = 6;
constexpr int kCountedColumn = 7;
constexpr int kDifferenceColumn = 8;
// On the uncounted page this column holds check boxes; on the counted page it is a hidden text
// column, and move_counted_rows reads the count row ID to delete from it.
constexpr int kCheckColumn = 9;
// The part ID column has width 0, so it is hidden but can still be read when rows are stored.
constexpr int kPartColumn = 10;

// The parent may be left null because adding the button to a layout reparents it.
QPushButton* named_button(const QString& caption, const QString& name, QWidget* parent = nullptr)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

} // namespace

StocktakeWindow::StocktakeWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StocktakeWindow"));
    setWindowTitle(QStringLiteral("库存盘点"));
    resize(1040, 640);
    balloon_ = new BalloonTip(this);

    // Top bar: options, help, move button, status, search.
    top_ = new QWidget(this);
    auto* options_button = named_button(QStringLiteral("选 项"), QStringLiteral("按钮_选项"));
    auto* help = new QToolButton;
    help->setObjectName(QStringLiteral("按钮_帮助"));
    help->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    help->setAutoRaise(true);
    move_ = named_button(kToCounted, QStringLiteral("按钮_转换"));
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("标签_状态"));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("搜索框"));
    search_->setMinimumWidth(180);
    auto* top = new QHBoxLayout(top_);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(options_button);
    top->addWidget(help);
    top->addWidget(move_);
    top->addSpacing(12);
    top->addWidget(status_);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("搜索：")));
    top->addWidget(search_);

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("分页框"));
    tabs_->addTab(QStringLiteral(" 未盘点表 "));
    tabs_->addTab(QStringLiteral(" 已盘点表 "));
    tabs_->setDrawBase(true);

    grid_ = new DataGrid;
    grid_->setObjectName(QStringLiteral("高级表格1"));

    // Bottom bar: the adjustment document.
    kinds_ = new QComboBox;
    kinds_->setObjectName(QStringLiteral("组合框_单据"));
    kinds_->setMinimumWidth(160);
    generate_ = named_button(QStringLiteral("生成盘点调整单"), QStringLiteral("按钮_生成盘点调整单"));
    auto* close_button = named_button(QStringLiteral("关闭"), QStringLiteral("按钮_关闭"));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("请选择一种单据（你的盘点调整单）：")));
    bottom->addWidget(kinds_);
    bottom->addWidget(generate_);
    bottom->addStretch();
    bottom->addWidget(close_button);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addWidget(top_);
    layout->addWidget(tabs_);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);

    // The options panel floats over the grid.
    options_ = new QGroupBox(QStringLiteral("盘点选项"), this);
    options_->setObjectName(QStringLiteral("盘点选项"));
    options_->setAutoFillBackground(true);
    warehouse_ = new QComboBox;
    warehouse_->setObjectName(QStringLiteral("组合框_仓库"));
    warehouse_->setMinimumWidth(160);
    date_ = new QDateEdit;
    date_->setObjectName(QStringLiteral("日期框"));
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date_->setCalendarPopup(true);
    auto* ok = named_button(QStringLiteral("确定"), QStringLiteral("按钮_确定"));
    auto* leave = named_button(QStringLiteral("退出"), QStringLiteral("按钮_退出"));
    clear_ = named_button(QStringLiteral("重新盘点"), QStringLiteral("按钮_重新盘点"));
    auto* panel = new QGridLayout(options_);
    panel->addWidget(new QLabel(QStringLiteral("盘点仓库：")), 0, 0);
    panel->addWidget(warehouse_, 0, 1, 1, 3);
    panel->addWidget(new QLabel(QStringLiteral("盘点日期：")), 1, 0);
    panel->addWidget(date_, 1, 1, 1, 3);
    panel->addWidget(ok, 2, 1);
    panel->addWidget(leave, 2, 2);
    panel->addWidget(clear_, 2, 3);
    options_->adjustSize();
    options_->hide();

    connect(options_button, &QPushButton::clicked, this, [this] { show_stocktake_options(); });
    connect(help, &QToolButton::clicked, this, [this] { show_help(); });
    connect(move_, &QPushButton::clicked, this, [this] { move_counted_rows(); });
    connect(search_, &QLineEdit::returnPressed, this, [this] { search_uncounted(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this](int page) { switch_stocktake_tab(page); });
    connect(grid_, &QTableWidget::cellChanged, this,
            [this](int row, int column) { recalc_stocktake_difference(row, column); });
    connect(generate_, &QPushButton::clicked, this, [this] { create_stocktake_document(); });
    connect(close_button, &QPushButton::clicked, this, &QWidget::close);
    // activated fires only on a user choice, not on setCurrentIndex, so code that changes the
    // warehouse calls show_warehouse_stocktake_state itself.
    connect(warehouse_, qOverload<int>(&QComboBox::activated), this, [this] { show_warehouse_stocktake_state(); });
    connect(ok, &QPushButton::clicked, this, [this] { start_stocktake(); });
    connect(leave, &QPushButton::clicked, this, [this] { hide_stocktake_options(); });
    connect(clear_, &QPushButton::clicked, this, [this] { clear_stocktake(); });
    on_grid_press(grid_, [this] { hide_stocktake_options(); });

    // Created.
    set_up_grid(grid_, 22, 1, {60, 90, 90, 120, 90, 80, 70, 70, 70, 50, 0, 130},
                {QStringLiteral("厂家"), QStringLiteral("配件编号"), QStringLiteral("厂家编号"),
                 QStringLiteral("配件名称"), QStringLiteral("型号"), QStringLiteral("单价"),
                 QStringLiteral("库存数量"), QStringLiteral("盘点数量"), QStringLiteral("盈亏数量"),
                 QStringLiteral("选中"), QString(), QStringLiteral("调整单号")},
                {1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1});
    fill_rights_filtered_combo(QStringLiteral("kfsj"), warehouse_, QStringLiteral("XS <> '真'"));
    // Only kinds that match this SHWL pattern are offered, ordered by PX;
    // create_stocktake_document still rejects a kind whose direction comes back empty.
    fill_combo(QStringLiteral("klb"), kinds_, QStringLiteral("MC"),
               QStringLiteral("SHWL like '%{往来业务类别:2108%' order by PX"));
    date_->setDate(datetime_date(g_business_date));
    // These controls stay disabled until start_stocktake succeeds, and leave_closed_stocktake
    // disables them again.
    tabs_->setEnabled(false);
    move_->setEnabled(false);
    kinds_->setEnabled(false);
    generate_->setEnabled(false);
}

QString StocktakeWindow::chosen_warehouse() const
{
    // The item data holds the warehouse ID. With no item chosen (index -1) the result is empty,
    // which start and clear refuse.
    return warehouse_->currentIndex() < 0 ? QString() : warehouse_->currentData().toString();
}

QString StocktakeWindow::chosen_date() const
{
    // The same text is passed to open_stocktake and close_stocktake and compared with
    // started_date_.
    return date_->date().toString(QStringLiteral("yyyy-MM-dd"));
}

void StocktakeWindow::show_warehouse_stocktake_state()
{
    // Only the single newest kctz row of the whole table is checked. When it is an open stocktake
    // of the chosen warehouse, the date is fixed to that row's date and clearing is allowed;
    // otherwise the date returns to the business date and clearing is disabled.
    const NewestStocktakeRow newest = newest_stocktake_row();
    const bool locked = newest_row_is_open_stocktake_of(newest, chosen_warehouse());
    date_->setEnabled(!locked);
    date_->setDate(datetime_date(locked ? text_to_datetime(newest.date) : g_business_date));
    clear_->setEnabled(locked);
}

void StocktakeWindow::show_stocktake_options()
{
    const QString newest = newest_stocktake_row().warehouse_id;
    const QString remembered = read_ini(g_config_path, kIniSection, kIniKey);
    // The remembered warehouse is selected again only when it is the warehouse of the newest row.
    // For example, with 3 remembered and 5 newest, the memory is erased and no warehouse is
    // chosen. If several items match, the loop keeps the last one.
    if (!remembered.isEmpty() && remembered == newest) {
        for (int i = 0; i < warehouse_->count(); ++i)
            if (warehouse_->itemData(i).toString() == remembered)
                warehouse_->setCurrentIndex(i);
    } else {
        write_ini(g_config_path, kIniSection, kIniKey, QString());
        warehouse_->setCurrentIndex(-1);
    }
    // This call is needed because setCurrentIndex above does not emit activated.
    show_warehouse_stocktake_state();
    options_->adjustSize();
    options_->move(4, top_->geometry().bottom() + 4);
    options_->raise();
    options_->show();
}

void StocktakeWindow::hide_stocktake_options()
{
    options_->hide();
}

void StocktakeWindow::start_stocktake()
{
    const QString warehouse = chosen_warehouse();
    if (warehouse.isEmpty()) {
        show_message(QStringLiteral("请选择库房"));
        return;
    }
    // The warehouse is remembered before open_stocktake runs, so it stays remembered even when
    // opening fails.
    write_ini(g_config_path, kIniSection, kIniKey, warehouse);
    const QString date = chosen_date();
    const QString number = open_stocktake(warehouse, date);
    if (number.isEmpty())
        return;
    g_stocktake_number = number;
    started_ = true;
    started_warehouse_ = warehouse;
    started_date_ = date;
    tabs_->setEnabled(true);
    move_->setEnabled(true);
    options_->hide();
    status_->setText(QStringLiteral("盘点仓库：") + warehouse_->currentText() + QStringLiteral("      盘点日期：") + date);
    {
        // The blocker stops currentChanged from loading the page here. The explicit call below
        // then loads it exactly once, including when tab 1 is already current and no signal would
        // fire.
        const QSignalBlocker quiet(tabs_);
        tabs_->setCurrentIndex(1);
    }
    switch_stocktake_tab(1);
}

// This acts on the warehouse and date chosen in the panel, which need not be the stocktake on
// screen.
void StocktakeWindow::clear_stocktake()
{
    const QString warehouse = chosen_warehouse();
    if (warehouse.isEmpty()) {
        show_message(QStringLiteral("请选择库房"));
        return;
    }
    if (!ask_question(QStringLiteral("请确认是否清除以前的盘点数据吗？")))
        return;
    const QString date = chosen_date();
    if (!close_stocktake(warehouse, date))
        return;
    write_ini(g_config_path, kIniSection, kIniKey, QString());
    // The stocktake on screen is closed: nothing more may be counted into it.
    if (started_ && warehouse == started_warehouse_ && date == started_date_)
        leave_closed_stocktake();
    warehouse_->setCurrentIndex(-1);
    show_warehouse_stocktake_state();
}

void StocktakeWindow::leave_closed_stocktake()
{
    started_ = false;
    // The filling_ guard keeps cellChanged handlers out while rows are dropped. Only row 0
    // survives.
    filling_ = true;
    grid_->setRowCount(1);
    filling_ = false;
    status_->clear();
    for (QWidget* w : std::initializer_list<QWidget*>{tabs_, move_, kinds_, generate_})
        w->setEnabled(false);
}

// If the open-state query fails, the screen is left as it is. If the stocktake is still open, the
// current page is read again, which drops parts now counted by another computer.
void StocktakeWindow::show_stored_stocktake()
{
    bool open = false;
    if (!stocktake_is_open(g_stocktake_number, open))
        return;
    if (!open) {
        leave_closed_stocktake();
        return;
    }
    switch_stocktake_tab(tabs_->currentIndex());
}

void StocktakeWindow::switch_stocktake_tab(int page)
{
    // Nothing is loaded before a stocktake has been started.
    if (!started_)
        return;
    filling_ = true;
    if (page == 0) {
        load_stocktake_grid(0);
        kinds_->setEnabled(false);
        generate_->setEnabled(false);
        // On the uncounted page every cell is locked, then the counted-quantity and check columns
        // are unlocked so that only these can be edited.
        grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
        grid_->set_read_only(1, kCountedColumn, grid_->last_row(), kCountedColumn, false);
        grid_->set_read_only(1, kCheckColumn, grid_->last_row(), kCheckColumn, false);
    } else if (page == 1) {
        load_stocktake_grid(1);
        // A document can be generated only while the counted page is shown.
        kinds_->setEnabled(true);
        generate_->setEnabled(true);
        grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
    } else {
        grid_->setRowCount(1);
    }
    filling_ = false;
}

void StocktakeWindow::load_stocktake_grid(int mode)
{
    // The previous flag is restored rather than cleared, because switch_stocktake_tab calls this
    // method with filling_ already raised and clears it itself afterwards.
    const bool was_filling = filling_;
    filling_ = true;
    WaitCursor wait;
    grid_->setRowCount(1);
    if (mode == 1) {
        move_->setText(kDeleteCounted);
        setWindowTitle(QStringLiteral("库存调整 - - 已盘点表"));
        grid_->set_text_column(kCheckColumn);
        // On the counted page the check column becomes a zero-width text column holding count row
        // IDs. On the uncounted page it is a visible 40-pixel check column.
        grid_->set_column_width(kCheckColumn, 0);
    } else {
        move_->setText(kToCounted);
        setWindowTitle(QStringLiteral("库存调整 - - 未盘点表"));
        grid_->set_check_column(kCheckColumn);
        grid_->set_column_width(kCheckColumn, 40);
    }
    // The search text filters only the uncounted page. List item i becomes grid row i + 1.
    const QList<StocktakeRow> rows
        = load_stocktake_rows(g_stocktake_number, started_warehouse_,
                              mode == 1 ? StocktakePage::Counted : StocktakePage::Uncounted,
                              mode == 1 ? QString() : search_->text());
    grid_->setRowCount(1 + static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        grid_->set_row_texts(i + 1, rows[i].cells());
    filling_ = was_filling;
}

void StocktakeWindow::search_uncounted()
{
    if (!started_)
        return;
    // The search lists uncounted parts: the page shown says so.
    if (tabs_->currentIndex() != 0)
        tabs_->setCurrentIndex(0);
    else
        switch_stocktake_tab(0);
}

void StocktakeWindow::recalc_stocktake_difference(int row, int column)
{
    // The method ignores its own cell writes (filling_), row 0 and rows beyond the last.
    if (filling_ || row < 1 || row > grid_->last_row())
        return;
    filling_ = true;
    const QString book = grid_->cell_text(row, kBookColumn);
    const QString counted = grid_->cell_text(row, kCountedColumn);
    // Editing the counted quantity recomputes the difference and checks the row whenever the texts
    // differ. For example, book "10" and counted "8" check the row, and so do "10" and "10.0",
    // since texts are compared. Editing the quantity back to the book text does not uncheck the
    // row.
    if (column == kCountedColumn) {
        grid_->set_cell_text(row, kDifferenceColumn, stocktake_difference(counted, book));
        if (book != counted)
            grid_->set_checked(row, kCheckColumn, true);
    } else if (column == kCheckColumn && grid_->column_kind(kCheckColumn) == ColumnKind::Check && book == counted) {
        grid_->set_checked(row, kCheckColumn, false);
        show_message(QStringLiteral("无调整数据！"));
    }
    filling_ = false;
}

void StocktakeWindow::move_counted_rows()
{
    if (!started_)
        return;
    if (move_->text() == kToCounted) {
        if (!ask_question(QStringLiteral("确定进行盘点吗？")))
            return;
        QList<CountedEntry> entries;
        // Entries are gathered in ascending row order, and each keeps its grid row so messages can
        // name it.
        for (int r = 1; r <= grid_->last_row(); ++r)
            if (grid_->is_checked(r, kCheckColumn))
                entries << CountedEntry{r, grid_->cell_text(r, kPartColumn), grid_->cell_text(r, kCountedColumn)};
        if (entries.isEmpty()) {
            show_message(QStringLiteral("请把需要转换的数据设置为选中状态！"));
            return;
        }
        if (!store_counted_rows(g_stocktake_number, started_warehouse_, started_date_, entries)) {
            // When storing is refused, the page is reread or the closed stocktake is left, so the
            // grid matches the stored state.
            show_stored_stocktake();
            return;
        }
        filling_ = true;
        // Rows are removed from the bottom up so the stored indexes stay valid. With rows 2 and 5,
        // row 5 goes first; removing row 2 first would shift row 5 to row 4.
        for (qsizetype i = entries.size() - 1; i >= 0; --i)
            grid_->removeRow(entries[i].row);
        filling_ = false;
        return;
    }
    if (!ask_question(QStringLiteral("确定删除已盘点数据吗？")))
        return;
    const int row = grid_->currentRow();
    if (row < 1 || row > grid_->last_row()) {
        show_message(QStringLiteral("请选择要删除数据！"));
        return;
    }
    // On the counted page the hidden check column holds the count row ID. An empty ID returns
    // without a message.
    const QString id = grid_->cell_text(row, kCheckColumn);
    if (id.isEmpty())
        return;
    // The row leaves the grid only after a successful delete; on failure delete_count_row has
    // already shown its box.
    if (delete_count_row(id)) {
        filling_ = true;
        grid_->removeRow(row);
        filling_ = false;
    }
}

void StocktakeWindow::show_help()
{
    // The help text's CRLF pairs become <br> so the balloon shows them as line breaks at the
    // cursor.
    balloon_->show_text(QString(kStocktakeHelp).replace(QStringLiteral("\r\n"), QStringLiteral("<br>")), QCursor::pos());
}

StockDocumentWindow* StocktakeWindow::create_stocktake_document()
{
    // This first test uses the grid as loaded; the rows used to build the document are read again
    // below.
    if (grid_->rowCount() <= 1) {
        show_message(QStringLiteral("无保存数据！"));
        return nullptr;
    }
    if (kinds_->currentIndex() < 0) {
        show_message(QStringLiteral("请选择需要保存的单据！"));
        return nullptr;
    }
    const QString kind = kinds_->currentData().toString();
    const QString direction = stocktake_kind_direction(kind);
    if (direction.isEmpty()) {
        show_message(QStringLiteral("不能用此类单据作为盘点单据！"));
        return nullptr;
    }
    // Worked out against the book stock as it stands now, not as the grid
    // was loaded: an adjustment saved since has moved the stock to the count.
    bool read = false;
    // If the read fails, the method returns without a message of its own, and the grid keeps its
    // old rows.
    const QList<StocktakeRow> rows =
        load_stocktake_rows(g_stocktake_number, started_warehouse_, StocktakePage::Counted, QString(), &read);
    if (!read)
        return nullptr;
    filling_ = true;
    grid_->setRowCount(1 + static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        grid_->set_row_texts(i + 1, rows[i].cells());
    grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column(), true);
    filling_ = false;
    // A count row an adjustment already booked is not adjusted again.
    QList<StocktakeRow> open_rows;
    for (const StocktakeRow& row : rows)
        if (row.adjusted_by.isEmpty())
            open_rows << row;
    // Messages follow this order: no counted rows; every row already adjusted (naming the first
    // row's document); every open difference zero. For example, open differences "0" and "-2" go
    // ahead, and both rows still become lines.
    if (rows.isEmpty()) {
        show_message(QStringLiteral("无保存数据！"));
        return nullptr;
    }
    if (open_rows.isEmpty()) {
        show_message(QStringLiteral("盘点数据已由调整单【") + rows.first().adjusted_by
                     + QStringLiteral("】调整过，无需再次调整！"));
        return nullptr;
    }
    if (std::all_of(open_rows.begin(), open_rows.end(),
                    [](const StocktakeRow& row) { return is_zero(text_to_number(row.difference)); })) {
        show_message(QStringLiteral("盘点数量与库存数量一致，无需调整！"));
        return nullptr;
    }

    g_stock_doc_kind = kind;
    g_stock_doc_id.clear();
    // The QPointer turns null if the window deletes itself. When refused, it is deleted here,
    // because WA_DeleteOnClose is not yet set.
    QPointer<StockDocumentWindow> document = new StockDocumentWindow(QStringLiteral("新增"), window_owner());
    if (document->refused()) {
        delete document;
        return nullptr;
    }
    document->setAttribute(Qt::WA_DeleteOnClose);
    document->show();
    // Pending events run first, so a window that closed itself, and with WA_DeleteOnClose is
    // deleted, is caught by the check below.
    QCoreApplication::processEvents();
    // The window closes itself when it cannot serve the kind.
    if (!document || document->isHidden())
        return nullptr;
    // The differences are those of the stocktake's warehouse.
    const int at = document->warehouse_combo()->findData(started_warehouse_.toLongLong());
    if (at >= 0)
        document->warehouse_combo()->setCurrentIndex(at);
    // The adjustment carries the counts it is made from: its save books them
    // only while they are as read here.
    document->put_generated_lines(stocktake_adjustment_lines(open_rows, direction),
                                  stocktake_adjustment_source(g_stocktake_number, open_rows));
    // The counted page shows the adjustment's number on the rows its save marked.
    connect(document, &StockDocumentWindow::stock_document_saved, this, [this] {
        if (started_ && tabs_->currentIndex() == 1)
            switch_stocktake_tab(1);
    });
    return document;
}

void StocktakeWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Keeps the floating panel anchored under the top bar as the window resizes.
    options_->move(4, top_->geometry().bottom() + 4);
}

void register_stocktake_window()
{
    // The factory ignores the request and creates a window with no parent.
    register_window(QStringLiteral("StocktakeWindow"), [](const WindowRequest&) { return new StocktakeWindow; });
}
