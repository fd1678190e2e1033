/*
 * A window that lists the parties of one kind with their balances, one page at a time, and shows
 * below it the ledger of the party chosen in the list. The kind buttons, the party combo and the
 * balance filter rebuild the PartyQuery and refill from the first page; each page is read through
 * a SlicedCount, whose progressed and page_ready signals update the page label or read the page
 * again. Choosing a row starts a PartyLedgerReading, which a single-shot zero timer drives in 12
 * ms slices until it is done and shown. A floating search panel holds the view, the side, the
 * range and the stay option, and filling_ keeps row changes quiet while a page is refilled.
 */
#include "finance/receivable_payable_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/paged_list.h"
#include "app_frame/stored_records.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/wait_cursor.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "finance/finance_ui.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Party grid: the hidden last column (width 0) holds the party ID. Ledger grid: column 6 is the
// balance, whose header takes the ledger's title; hidden column 7 holds "document ID|kind ID".
constexpr int kPartyIdColumn = 8;
constexpr int kBalanceColumn = 6;
constexpr int kHandoverColumn = 7;
// How long a slice of a ledger's reading may hold a turn.
constexpr qint64 kLedgerSliceMs = 12;

// Sets the object name and returns the widget, so creating and naming fit in one expression.
template <typename W>
W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QString day_text(const QDateEdit* box)
{
    // yyyy-MM-dd, the form PartyLedgerReading compares with djfygl.RQ as a string.
    return box->date().toString(QStringLiteral("yyyy-MM-dd"));
}

void set_up_ledger_grid(DataGrid* grid)
{
    // Eight columns, the last with width 0 for the handover text; the header of column 6 is
    // replaced by the ledger's title in show_ledger.
    set_up_grid(grid, 22, 1, {100, 120, 150, 80, 100, 70, 70, 0},
                {QStringLiteral("日期"), QStringLiteral("单据编号"), QStringLiteral("说明"), QStringLiteral("业务员"),
                 QStringLiteral("增加金额"), QStringLiteral("减少金额"), QStringLiteral("应付金额"), QString()});
}

} // namespace

ReceivablePayableWindow::ReceivablePayableWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReceivablePayableWindow"));
    setWindowTitle(QStringLiteral("应收应付"));

    // Top bar: party kind, party, pages, balance filter.
    auto* top = named(new QWidget(this), QStringLiteral("外形框1"));
    partners_ = named(new QRadioButton(QStringLiteral("单位"), top), QStringLiteral("单选框_单位"));
    manufacturers_ = named(new QRadioButton(QStringLiteral("厂家"), top), QStringLiteral("单选框_厂家"));
    staff_ = named(new QRadioButton(QStringLiteral("员工"), top), QStringLiteral("单选框_员工"));
    // An exclusive group, so only one party kind is checked at a time.
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* b : {partners_, manufacturers_, staff_})
        kinds->addButton(b);
    party_box_ = named(new QComboBox(top), QStringLiteral("往来单位组合框"));
    party_box_->setMinimumWidth(160);
    auto* browse = named(new QPushButton(QStringLiteral("浏览"), top), QStringLiteral("按钮_浏览"));
    page_label_ = named(new QLabel(top), QStringLiteral("标签_分页"));
    previous_ = named(new QPushButton(QStringLiteral("＜"), top), QStringLiteral("按钮_上页"));
    next_ = named(new QPushButton(QStringLiteral("＞"), top), QStringLiteral("按钮_下页"));
    for (QPushButton* b : {previous_, next_})
        b->setFixedWidth(32);
    filter_ = named(new QComboBox(top), QStringLiteral("组合框_余额"));
    filter_->addItems({QStringLiteral("应收或应付不为零"), QStringLiteral("只显示应收不为零"),
                       QStringLiteral("只显示应付不为零"), QStringLiteral("显示全部单位")});
    auto* top_row = new QHBoxLayout(top);
    top_row->setContentsMargins(4, 2, 5, 2);
    for (QWidget* w : {static_cast<QWidget*>(partners_), static_cast<QWidget*>(manufacturers_),
                       static_cast<QWidget*>(staff_), static_cast<QWidget*>(party_box_), static_cast<QWidget*>(browse),
                       static_cast<QWidget*>(page_label_), static_cast<QWidget*>(previous_),
                       static_cast<QWidget*>(next_)})
        top_row->addWidget(w);
    top_row->addStretch(1);
    top_row->addWidget(filter_);

    party_grid_ = make_list_grid(this, QStringLiteral("高级表格1"));

    auto* lower = new QWidget(this);
    bottom_bar_ = named(new QWidget(lower), QStringLiteral("外形框2"));
    auto* search = named(new QPushButton(QStringLiteral("搜索条件"), bottom_bar_), QStringLiteral("超链接_搜索条件"));
    search->setFlat(true);
    search->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
    search->setCursor(Qt::PointingHandCursor);
    summary_ = named(new QLabel(bottom_bar_), QStringLiteral("标签_汇总"));
    auto* bottom_row = new QHBoxLayout(bottom_bar_);
    bottom_row->setContentsMargins(4, 2, 4, 2);
    bottom_row->addWidget(search);
    bottom_row->addWidget(summary_, 1);
    ledger_grid_ = make_list_grid(lower, QStringLiteral("高级表格2"));
    auto* lower_layout = new QVBoxLayout(lower);
    lower_layout->setContentsMargins(0, 0, 0, 0);
    lower_layout->setSpacing(0);
    lower_layout->addWidget(bottom_bar_);
    lower_layout->addWidget(ledger_grid_, 1);

    // The splitter keeps the ledger's height when the window is resized.
    splitter_ = named(new QSplitter(Qt::Vertical, this), QStringLiteral("分割条1"));
    splitter_->addWidget(party_grid_);
    splitter_->addWidget(lower);
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    splitter_->setSizes({300, 260});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(splitter_, 1);

    // The search panel floats over the window above the bottom bar.
    panel_ = named(new QFrame(this), QStringLiteral("外形框_搜索"));
    panel_->setFrameShape(QFrame::Box);
    panel_->setAutoFillBackground(true);
    ledger_view_ = named(new QRadioButton(QStringLiteral("明细帐本"), panel_), QStringLiteral("单选框_明细帐本"));
    statement_view_ = named(new QRadioButton(QStringLiteral("往来对帐"), panel_), QStringLiteral("单选框_往来对帐"));
    auto* views = new QButtonGroup(panel_);
    views->addButton(ledger_view_);
    views->addButton(statement_view_);
    auto* sides = named(new QFrame(panel_), QStringLiteral("外形框_方向"));
    receivable_side_ = named(new QRadioButton(QStringLiteral("应收款明细"), sides), QStringLiteral("单选框_应收款"));
    payable_side_ = named(new QRadioButton(QStringLiteral("应付款明细"), sides), QStringLiteral("单选框_应付款"));
    auto* side_row = new QHBoxLayout(sides);
    side_row->setContentsMargins(0, 0, 0, 0);
    side_row->addWidget(receivable_side_);
    side_row->addWidget(payable_side_);
    auto* open_only = named(new QCheckBox(QStringLiteral("未结清单据"), panel_), QStringLiteral("选择框_未结清"));
    from_ = make_date_box(panel_, QStringLiteral("日期框1"));
    to_ = make_date_box(panel_, QStringLiteral("日期框2"));
    party_name_ = named(new QLineEdit(panel_), QStringLiteral("编辑框_往来单位"));
    party_name_->setReadOnly(true);
    auto* party_browse = named(new QPushButton(QStringLiteral("浏览"), panel_), QStringLiteral("按钮_单位浏览"));
    auto* kind_box = named(new QLineEdit(panel_), QStringLiteral("编辑框_单据类型"));
    kind_browse_ = named(new QPushButton(QStringLiteral("浏览"), panel_), QStringLiteral("按钮_类型浏览"));
    stay_ = named(new QCheckBox(QStringLiteral("停留"), panel_), QStringLiteral("选择框_停留"));
    auto* query = named(new QPushButton(QStringLiteral("查询"), panel_), QStringLiteral("按钮_查询"));
    auto* quit = named(new QPushButton(QStringLiteral("退出"), panel_), QStringLiteral("按钮_退出"));
    auto* grid = new QGridLayout(panel_);
    grid->addWidget(ledger_view_, 0, 0);
    grid->addWidget(statement_view_, 0, 1);
    grid->addWidget(sides, 0, 2, 1, 2);
    grid->addWidget(open_only, 0, 4);
    grid->addWidget(new QLabel(QStringLiteral("日期：从"), panel_), 1, 0);
    grid->addWidget(from_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("到"), panel_), 1, 2);
    grid->addWidget(to_, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("往来单位"), panel_), 2, 0);
    grid->addWidget(party_name_, 2, 1, 1, 3);
    grid->addWidget(party_browse, 2, 4);
    grid->addWidget(new QLabel(QStringLiteral("单据类型"), panel_), 3, 0);
    grid->addWidget(kind_box, 3, 1, 1, 3);
    grid->addWidget(kind_browse_, 3, 4);
    grid->addWidget(stay_, 4, 0);
    grid->addWidget(query, 4, 3);
    grid->addWidget(quit, 4, 4);
    panel_->adjustSize();
    panel_->hide();

    // Each change of kind, party or filter rebuilds the query and refills from the first page.
    connect(kinds, &QButtonGroup::buttonClicked, this, [this] { build_party_query(); });
    connect(party_box_, &QComboBox::activated, this, [this] { build_party_query(); });
    connect(filter_, &QComboBox::activated, this, [this] { build_party_query(); });
    connect(browse, &QPushButton::clicked, this, [this] { browse_party(); });
    connect(previous_, &QPushButton::clicked, this, [this] { previous_page(); });
    connect(next_, &QPushButton::clicked, this, [this] { next_page(); });
    // While fill_party_page resets and refills the grid, filling_ silences row changes; it calls
    // party_row_changed itself once for row 1.
    connect(party_grid_, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
        if (!filling_ && row != previous)
            party_row_changed();
    });
    connect(search, &QPushButton::clicked, this, [this] { show_search_panel(); });
    connect(query, &QPushButton::clicked, this, [this] { build_party_ledger(); });
    connect(quit, &QPushButton::clicked, this, [this] { hide_search_panel(); });
    connect(ledger_view_, &QRadioButton::clicked, this, [this] { apply_ledger_view(); });
    // The statement view only enables the kind browse button and hides the side buttons;
    // build_party_ledger starts no reading for it.
    connect(statement_view_, &QRadioButton::clicked, this, [this] {
        kind_browse_->setEnabled(true);
        receivable_side_->hide();
        payable_side_->hide();
    });
    connect(ledger_grid_, &DataGrid::double_clicked, this, [this](int row, int) { open_ledger_document(row); });
    connect(splitter_, &QSplitter::splitterMoved, this, [this] { place_search_panel(); });

    // The parties of the list are counted between events: the page shows at
    // once however many there are.
    count_ = new SlicedCount(g_database, this);
    connect(count_, &SlicedCount::progressed, this, &ReceivablePayableWindow::show_party_count);
    // A page shown waiting for its rows is read once they are counted.
    connect(count_, &SlicedCount::page_ready, this, [this] { fill_party_page(offset_, g_page_size); });
    connect(count_, &SlicedCount::failed, this, [](const QString& table) { show_db_error(table, QString()); });

    // The ledger of the party chosen is read between events too: a partner
    // of a busy shop has thousands of ledger entries to look through.
    ledger_slices_ = new QTimer(this);
    // Single-shot with no delay, so each slice runs on a later turn of the event loop, after
    // pending events; read_ledger_slice restarts it while the reading is under way.
    ledger_slices_->setSingleShot(true);
    ledger_slices_->setInterval(0);
    connect(ledger_slices_, &QTimer::timeout, this, &ReceivablePayableWindow::read_ledger_slice);

    // Created.
    dock_page(this);
    const QDate day = business_day();
    // The range defaults to the first of the business day's month through the business day itself.
    from_->setDate(QDate(day.year(), day.month(), 1));
    to_->setDate(day);
    // Data 0 stands for all parties: build_party_query passes a party ID only when the data is
    // above 0.
    party_box_->addItem(QStringLiteral("--全部--"), 0);
    set_up_grid(party_grid_, 22, 1, {100, 150, 70, 70, 0, 100, 100, 150, 0},
                {QStringLiteral("单位编号"), QStringLiteral("单位名称"), QStringLiteral("累计应收款"),
                 QStringLiteral("累计应付款"), QStringLiteral("联系人"), QStringLiteral("电话"), QStringLiteral("手机"),
                 QStringLiteral("地址"), QString()});
    party_grid_->set_number_column(2, 2);
    party_grid_->set_number_column(3, 2);
    set_up_ledger_grid(ledger_grid_);
    partners_->setChecked(true);
    ledger_view_->setChecked(true);
    apply_ledger_view();
    // Checked before build_party_query, because the first page's selected row starts a ledger
    // reading on the side checked now.
    receivable_side_->setChecked(true);
    build_party_query();
}

PartyKind ReceivablePayableWindow::party_kind() const
{
    if (manufacturers_->isChecked())
        return PartyKind::Manufacturer;
    if (staff_->isChecked())
        return PartyKind::Staff;
    // Partner when neither other kind is checked.
    return PartyKind::Partner;
}

void ReceivablePayableWindow::build_party_query()
{
    // The page's reading within the turn counts the condition's working out.
    count_->begin_page_turn();
    if (!partners_->isChecked() && !manufacturers_->isChecked() && !staff_->isChecked()) {
        show_message(QStringLiteral("请选择查询单位"));
        return;
    }
    // The selected item's data: the party ID, or 0 for "--全部--".
    const qint64 chosen = party_box_->currentData().toLongLong();
    query_ = ::build_party_query(party_kind(), chosen > 0 ? QString::number(chosen) : QString(),
                                 static_cast<BalanceFilter>(std::max(filter_->currentIndex(), 0)));
    fill_party_page(0, g_page_size);
}

void ReceivablePayableWindow::fill_party_page(int offset, int count)
{
    WaitCursor wait;
    // With filling_ set and the current cell cleared, build_party_ledger finds no row: it stops
    // any reading, empties the ledger grid and hides the panel unless stay is checked.
    filling_ = true;
    party_grid_->setCurrentCell(-1, -1);
    build_party_ledger();
    previous_->setEnabled(true);
    next_->setEnabled(true);
    // Row 0 is the header row; data rows start at 1.
    party_grid_->setRowCount(1);
    offset = std::max(offset, 0);
    offset_ = offset;
    // Its first slices now, the rest between events, the page read within
    // them; a count under way for the same list goes on, a final one is
    // taken as the connection keeps it.
    const std::optional<PartyPage> page = read_party_page(*count_, query_, offset, count, count_->take_page_turn_ms());
    shown_rows_ = page ? static_cast<int>(page->rows.size()) : 0;
    page_waiting_ = page && page->read.waiting;
    // On failure the count is stopped and no rows are shown, but the page label is still updated
    // below.
    if (!page)
        count_->stop();
    else
        follow_sliced_page(*count_, page->read, shown_rows_, count);
    if (page) {
        party_grid_->setRowCount(1 + page->rows.size());
        int r = 1;
        // The contact column stays empty; the party ID goes to hidden column 8, where the row
        // handlers read it.
        for (const PartyRow& p : page->rows)
            party_grid_->set_row_texts(r++, {p.code, p.name, p.receivable, p.payable, QString(), p.phone, p.mobile,
                                             p.address, p.id});
    }
    if (party_grid_->rowCount() > 1) {
        // The signal is silenced by filling_, so the first party's ledger is started here
        // directly.
        party_grid_->setCurrentCell(1, 1);
        party_row_changed();
    }
    filling_ = false;
    show_party_count();
}

void ReceivablePayableWindow::show_party_count()
{
    // A page waiting for its rows shows its total as not final yet.
    const bool final = count_->is_final() && !page_waiting_;
    // Counted so far: the rows of the page shown at least.
    const qint64 total = final ? count_->count() : std::max<qint64>(count_->count(), offset_ + shown_rows_);
    page_label_->setText(count_label_text(total, g_page_size, final));
    // Only offsets of a full page or more have a page before them.
    previous_->setEnabled(offset_ - g_page_size >= 0);
    // While counting, a full page may have a next one.
    next_->setEnabled(final ? offset_ + g_page_size < total : shown_rows_ >= g_page_size);
}

void ReceivablePayableWindow::previous_page()
{
    // The offset may go below zero here; fill_party_page clamps it to 0.
    fill_party_page(offset_ - g_page_size, g_page_size);
}

void ReceivablePayableWindow::next_page()
{
    fill_party_page(offset_ + g_page_size, g_page_size);
}

void ReceivablePayableWindow::party_row_changed()
{
    // Row 0 is the header, and -1 means no row.
    if (party_grid_->currentRow() < 1)
        return;
    apply_ledger_view();
    panel_->show();
    build_party_ledger();
}

void ReceivablePayableWindow::apply_ledger_view()
{
    const int row = party_grid_->currentRow();
    // Only the ledger view with a party row copies the party's name and ID into the panel and
    // locks the kind browse button.
    if (ledger_view_->isChecked() && row >= 1) {
        party_name_->setText(party_grid_->cell_text(row, 1));
        ledger_party_id_ = party_grid_->cell_text(row, kPartyIdColumn);
        kind_browse_->setEnabled(false);
        receivable_side_->show();
        payable_side_->show();
    } else {
        kind_browse_->setEnabled(true);
    }
}

void ReceivablePayableWindow::build_party_ledger()
{
    // The reading and its pending timer are stopped first, so a late slice cannot show an earlier
    // party's ledger in the emptied grid.
    ledger_reading_.stop();
    ledger_slices_->stop();
    ledger_grid_->setRowCount(1);
    const int row = party_grid_->currentRow();
    if (row < 1) {
        if (!stay_->isChecked())
            panel_->hide();
        return;
    }
    const QString party_id = party_grid_->cell_text(row, kPartyIdColumn);
    // Only the ledger view starts a reading; the statement view leaves the grid with its header
    // row only.
    if (ledger_view_->isChecked()) {
        set_up_ledger_grid(ledger_grid_);
        // The range is taken from the date boxes now; show_ledger uses the reading's own range.
        ledger_reading_.start(party_kind(), party_id, day_text(from_), day_text(to_), receivable_side_->isChecked());
        ledger_slices_->start();
    }
    if (!stay_->isChecked())
        panel_->hide();
}

void ReceivablePayableWindow::read_ledger_slice()
{
    if (!g_database.is_open()) {
        ledger_reading_.stop();  // closed meanwhile (a restore): nothing to read from
        return;
    }
    if (!ledger_reading_.read(kLedgerSliceMs))
        return;  // the box was shown; the ledger stays empty
    // Done shows the ledger; still under way takes another timer turn; a reading stopped meanwhile
    // does nothing.
    if (ledger_reading_.done())
        show_ledger();
    else if (ledger_reading_.under_way())
        ledger_slices_->start();
}

void ReceivablePayableWindow::show_ledger()
{
    const PartyLedger& ledger = ledger_reading_.ledger();
    // Rows arrive oldest first, one grid row each below the header.
    ledger_grid_->setRowCount(1 + ledger.rows.size());
    int r = 1;
    for (const PartyLedgerRow& l : ledger.rows)
        ledger_grid_->set_row_texts(r++, {l.date, l.number, l.note, l.handler, l.increase, l.decrease, l.balance,
                                          l.handover});
    // The range the ledger was read for, which the date boxes may no longer show.
    summary_->setText(QStringLiteral("   类型：明细帐本   日期范围：") + ledger_reading_.from()
                      + QStringLiteral(" 至 ") + ledger_reading_.to() + QStringLiteral("     此前余额：")
                      + two_decimal_text(ledger.balance_before));
    ledger_grid_->set_cell_text(0, kBalanceColumn, ledger.title);
}

void ReceivablePayableWindow::browse_party()
{
    // An empty ID means nothing was picked, and the list stays as it is.
    const QString id = run_picker(QStringLiteral("khsj"));
    if (!id.isEmpty())
        choose_party(id);
}

void ReceivablePayableWindow::choose_party(const QString& id)
{
    // The chosen party is shown in the combo, and the list is rebuilt for it from the first page.
    show_record_in_combo(QStringLiteral("khsj"), party_box_, id);
    build_party_query();
}

void ReceivablePayableWindow::show_search_panel()
{
    apply_ledger_view();
    place_search_panel();
    panel_->show();
    panel_->raise();
}

void ReceivablePayableWindow::hide_search_panel()
{
    panel_->hide();
}

void ReceivablePayableWindow::open_ledger_document(int row)
{
    // The header row opens nothing; the handover text is "document ID|kind ID".
    if (row >= 1)
        open_document(ledger_grid_->cell_text(row, kHandoverColumn));
}

void ReceivablePayableWindow::place_search_panel()
{
    // 30 pixels right of the bottom bar's left edge, its bottom 4 pixels below
    // the bottom bar's top edge.
    const QPoint bar = bottom_bar_->mapTo(this, QPoint(0, 0));
    panel_->adjustSize();
    // With the bar's top at y 400 and a panel 150 high, the panel goes to y 254; when the panel is
    // taller than the space above, y is clamped to 0.
    panel_->move(bar.x() + 30, std::max(0, bar.y() + 4 - panel_->height()));
    panel_->raise();
}

void ReceivablePayableWindow::resizeEvent(QResizeEvent* event)
{
    // The bottom bar moves with the window, so the panel is placed again once the base has laid
    // out.
    QWidget::resizeEvent(event);
    place_search_panel();
}

void register_receivable_payable_window()
{
    // The request is ignored; each open creates a new window.
    register_window(QStringLiteral("ReceivablePayableWindow"),
                    [](const WindowRequest&) { return new ReceivablePayableWindow; });
}
