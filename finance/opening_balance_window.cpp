/*
 * Lists the opening values of parts, partners and cash or bank accounts on three tabs that share
 * one grid, and hands a double-clicked record to the opening-value entry window. A tab change lays
 * the grid out for that tab and reads its first page. Parts and partners are read a page at a time
 * while a SlicedCount counts their table between events; its signals refresh the paging buttons or
 * read the waiting page again at offset_. Accounts are listed whole, without paging. open_list and
 * set_current_row_cells let saved values be written back into the row that was double-clicked.
 */
#include "finance/opening_balance_window.h"

#include "app_frame/document_accounts.h"
#include "app_frame/customer_phone.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/posting_rules.h"
#include "finance/account_books.h"
#include "finance/finance_ui.h"
#include "finance/opening_balance_edit_window.h"
#include "storage/database.h"
#include "storage/sliced_count.h"
#include "storage/sliced_page.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Holds the one list registered as open. The constructor sets it, and the destructor clears it
// only while it still points at that window. QPointer also turns null on its own once the window
// is destroyed.
QPointer<OpeningBalanceWindow>& the_list()
{
    static QPointer<OpeningBalanceWindow> list;
    return list;
}

// Indexed by tab (parts, partners, accounts). Each entry is the key column passed to
// check_record_unreferenced, whose references keep that kind of record from taking an opening
// value.
const char16_t* const kFields[] = {u"PJID", u"DWID", u"ZHID"};

// The opening amount of a record as a number text; "0" without an opening row.
QString opening_sum(const QString& key_column, const QString& id)
{
    const QString s = sum_opening_field(QStringLiteral("SL"), key_column, id);
    return s.isEmpty() ? QStringLiteral("0") : s;
}

// The lists of the first two tabs (table, condition, columns): every part,
// and the partners not stopped.
struct OpeningList {
    const char* table;
    const char* listed;
};
// Indexed by tab for pages 0 and 1 only. The account tab never reaches this table, because
// fill_opening_balance_page returns before its lookup.
const OpeningList kLists[] = {{"pjsj", "where ID is not null order by ID"},
                              {"khsj", "where XS is not '真' order by ID"}};

// The columns read for each row. fill_opening_balance_page relies on ID coming first: r[0] is the
// key, and r[1] onward fill the visible cells in order, with the computed opening value inserted
// before the last column read on the parts tab.
QString list_columns(int page)
{
    return page == 0 ? QStringLiteral("ID,BH,PJCB,MC,XH,GG,JLDW,JHJ")
                     : QStringLiteral("ID,BH,MC,") + customer_phone_sql() + QStringLiteral(",LXDZ");
}

} // namespace

OpeningBalanceWindow::OpeningBalanceWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OpeningBalanceWindow"));
    setWindowTitle(QStringLiteral("期初设置"));
    resize(820, 520);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("分页框1"));
    tabs_->addTab(QStringLiteral("库存期初"));
    tabs_->addTab(QStringLiteral("单位应收应付期初"));
    tabs_->addTab(QStringLiteral("帐户余额期初"));
    tabs_->setExpanding(false);
    previous_ = new QPushButton(QStringLiteral("＜"), this);
    previous_->setObjectName(QStringLiteral("按钮_上页"));
    next_ = new QPushButton(QStringLiteral("＞"), this);
    next_->setObjectName(QStringLiteral("按钮_下页"));
    for (QPushButton* b : {previous_, next_})
        b->setFixedWidth(32);
    grid_ = make_list_grid(this, QStringLiteral("高级表格1"));

    auto* strip = new QHBoxLayout;
    strip->addWidget(tabs_, 1);
    strip->addWidget(previous_);
    strip->addWidget(next_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    layout->addLayout(strip);
    layout->addWidget(grid_, 1);

    connect(tabs_, &QTabBar::currentChanged, this, [this](int page) { change_opening_page(page); });
    connect(previous_, &QPushButton::clicked, this, [this] { previous_page(); });
    connect(next_, &QPushButton::clicked, this, [this] { next_page(); });
    connect(grid_, &DataGrid::double_clicked, this, [this](int row, int) { open_opening_entry(row); });
    // The records of a list are counted between events; a page shown waiting
    // for its rows is read once they are counted.
    counter_ = new SlicedCount(g_database, this);
    connect(counter_, &SlicedCount::progressed, this, [this] { show_opening_count(); });
    // page_ready refills at offset_, the offset last read, so the page that was shown waiting gets
    // its rows where it stands.
    connect(counter_, &SlicedCount::page_ready, this, [this] { fill_opening_balance_page(offset_, g_page_size); });
    connect(counter_, &SlicedCount::failed, this,
            [](const QString& table) { show_db_error(table, QStringLiteral("数据查询出错啦！")); });

    // Set before the first page is read, so open_list already finds this window while it fills.
    the_list() = this;
    change_opening_page(tabs_->currentIndex());
}

OpeningBalanceWindow::~OpeningBalanceWindow()
{
    if (the_list() == this)
        the_list() = nullptr;
}

OpeningBalanceWindow* OpeningBalanceWindow::open_list()
{
    return the_list();
}

void OpeningBalanceWindow::change_opening_page(int page)
{
    switch (page) {
    case 0:
        // In every layout the last column is the record ID at width 0. open_opening_entry reads it
        // through last_column, so it must stay last.
        set_up_grid(grid_, 22, 1, {90, 90, 130, 100, 100, 60, 60, 50, 0},
                    {QStringLiteral("编号"), QStringLiteral("厂家编号"), QStringLiteral("配件名称"),
                     QStringLiteral("型号"), QStringLiteral("规格"), QStringLiteral("计量单位"),
                     QStringLiteral("库存数量"), QStringLiteral("单价"), QStringLiteral("ID")});
        break;
    case 1:
        set_up_grid(grid_, 22, 1, {90, 130, 130, 130, 80, 80, 0},
                    {QStringLiteral("编号"), QStringLiteral("单位名称"), QStringLiteral("电话"),
                     QStringLiteral("地址"), QStringLiteral("期初应收款"), QStringLiteral("期初应付款"),
                     QStringLiteral("ID")});
        break;
    default:
        set_up_grid(grid_, 22, 1, {90, 130, 80, 0},
                    {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("期初金额"), QStringLiteral("ID")});
        break;
    }
    // The page's reading within the turn counts the grid's laying out.
    counter_->begin_page_turn();
    fill_opening_balance_page(0, g_page_size);
}

void OpeningBalanceWindow::fill_opening_balance_page(int offset, int count)
{
    WaitCursor wait;
    previous_->setEnabled(false);
    next_->setEnabled(false);
    // Keeps only row 0, which holds no record; that is why open_opening_entry and
    // set_current_row_cells ignore row 0.
    grid_->setRowCount(1);
    const int page = tabs_->currentIndex();
    // The account tab has no paging. Its count is stopped, and the paging buttons stay disabled
    // because show_opening_count also returns early for this tab.
    if (page > 1) {
        counter_->stop();
        // Exactly the cash and bank accounts the documents' 帐户 lists offer.
        if (const auto accounts = rights_filtered_records(QStringLiteral("kjkm"), document_account_condition()))
            for (const ChoosableRecord& a : *accounts)
                grid_->set_row_texts(grid_->append_row(),
                                     {a.code, a.name, opening_sum(QStringLiteral("ZHID"), a.id), a.id});
        return;
    }
    // previous_page from the first page asks for a negative offset; it is clamped to 0. offset_
    // keeps the value for show_opening_count and page_ready.
    offset = std::max(offset, 0);
    offset_ = offset;
    const QString table = QString::fromLatin1(kLists[page].table);
    const SlicedPage read = read_sliced_page(g_database, *counter_, table, QString::fromUtf8(kLists[page].listed),
                                             list_columns(page), offset, count, counter_->take_page_turn_ms());
    if (!read.ok) {
        counter_->stop();
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return;
    }
    // These feed show_opening_count: until the count is final, a page of fewer than g_page_size
    // rows is taken as the last.
    shown_rows_ = static_cast<int>(read.rows.size());
    page_waiting_ = read.waiting;
    follow_sliced_page(*counter_, read, shown_rows_, count);
    for (const QStringList& r : read.rows) {
        const QString& id = r[0];
        if (page == 0) {
            grid_->set_row_texts(grid_->append_row(), {r[1], r[2], r[3], r[4], r[5], r[6],
                                                       opening_sum(QStringLiteral("PJID"), id), r[7], id});
        } else {
            // A positive sum is shown as receivable and anything else as payable, both as absolute
            // values. For example, −250 shows 250 under 期初应付款, and zero also lands in the payable
            // column.
            const double value = text_to_number(opening_sum(QStringLiteral("DWID"), id));
            const QString shown = plain_number_text(std::fabs(value));
            const bool receivable = value > 0.0000001;
            grid_->set_row_texts(grid_->append_row(), {r[1], r[2], r[3], r[4], receivable ? shown : QString(),
                                                       receivable ? QString() : shown, id});
        }
    }
    if (page == 0)
        widen_column_to_texts(grid_, 2);  // part names shown whole
    show_opening_count();
}

void OpeningBalanceWindow::show_opening_count()
{
    if (tabs_->currentIndex() > 1)
        return;
    // Enabled only once offset_ is at least one page in; offset 0 disables it.
    previous_->setEnabled(offset_ - g_page_size >= 0);
    // While counting (or the page waits for its rows), a full page may have
    // a next one.
    const bool final = counter_->is_final() && !page_waiting_;
    // Example with a page size of 50: a final count of 120 at offset 100 gives 150 < 120, which is
    // false, so there is no next page. Before the count is final, a full page of 50 rows keeps the
    // button enabled.
    next_->setEnabled(final ? offset_ + g_page_size < counter_->count() : shown_rows_ >= g_page_size);
}

bool OpeningBalanceWindow::counting() const
{
    return counter_->counting() || page_waiting_;
}

void OpeningBalanceWindow::previous_page()
{
    fill_opening_balance_page(offset_ - g_page_size, g_page_size);
}

void OpeningBalanceWindow::next_page()
{
    fill_opening_balance_page(offset_ + g_page_size, g_page_size);
}

void OpeningBalanceWindow::open_opening_entry(int row)
{
    // Row 0 and rows past the end hold no record.
    if (row <= 0 || row >= grid_->rowCount())
        return;
    // Makes the double-clicked row current, so set_current_row_cells later writes the saved values
    // into it. The current column is kept, or 0 is used when none is set.
    grid_->setCurrentCell(row, std::max(grid_->currentColumn(), 0));
    const int page = tabs_->currentIndex();
    const QString id = grid_->cell_text(row, grid_->last_column());
    // A record that something refers to never opens the entry window.
    if (!check_record_unreferenced(QString::fromUtf16(kFields[page]), id))
        return;
    // The entry window learns its tab and record through these globals, so they are set before it
    // opens.
    g_opening_edit_mode = page;
    g_opening_edit_id = id;
    open_window(QStringLiteral("OpeningBalanceEditWindow"), WindowMode::Modal);
}

void OpeningBalanceWindow::set_current_row_cells(const QMap<int, QString>& cells)
{
    // Without a current record row, nothing is written.
    const int row = grid_->currentRow();
    if (row < 1)
        return;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        grid_->set_cell_text(row, it.key(), it.value());
}

void register_opening_balance_window()
{
    register_window(QStringLiteral("OpeningBalanceWindow"),
                    [](const WindowRequest&) { return new OpeningBalanceWindow; });
}
