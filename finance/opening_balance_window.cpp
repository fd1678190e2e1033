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

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

QPointer<OpeningBalanceWindow>& the_list()
{
    static QPointer<OpeningBalanceWindow> list;
    return list;
}

const char16_t* const kFields[] = {u"PJID", u"DWID", u"ZHID"};

// The opening amount of a record as a number text; "0" without an opening row.
QString opening_sum(const QString& key_column, const QString& id)
{
    const QString s = sum_opening_field(QStringLiteral("SL"), key_column, id);
    return s.isEmpty() ? QStringLiteral("0") : s;
}

// The number of rows of a query; 0 when it fails.
int row_total(const QString& sql)
{
    RecordSet rs;
    return rs.open(sql) && rs.next() ? static_cast<int>(rs.number(0)) : 0;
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
    fill_opening_balance_page(0, g_page_size);
}

void OpeningBalanceWindow::fill_opening_balance_page(int offset, int count)
{
    WaitCursor wait;
    previous_->setEnabled(true);
    next_->setEnabled(true);
    grid_->setRowCount(1);
    const int page = tabs_->currentIndex();
    offset = std::max(offset, 0);
    RecordSet rs;
    int total = 0;
    if (page == 0) {
        total = row_total(QStringLiteral("select count(*) from pjsj"));
        if (!rs.open(QStringLiteral("select ID,BH,PJCB,MC,XH,GG,JLDW,JHJ from pjsj limit ?,?"), {offset, count}))
            return;
        while (rs.next()) {
            const QString id = rs.text(0);
            grid_->set_row_texts(grid_->append_row(), {rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5),
                                                       rs.text(6), opening_sum(QStringLiteral("PJID"), id),
                                                       rs.text(7), id});
        }
        widen_column_to_texts(grid_, 2);  // part names shown whole
    } else if (page == 1) {
        // Stopped partners are left out.
        const QString condition = QStringLiteral(" from khsj where XS is not '真'");
        total = row_total(QStringLiteral("select count(*)") + condition);
        if (!rs.open(QStringLiteral("select ID,BH,MC,") + customer_phone_sql() + QStringLiteral(",LXDZ") + condition
                         + QStringLiteral(" limit ?,?"),
                     {offset, count}))
            return;
        while (rs.next()) {
            const QString id = rs.text(0);
            const QString s = opening_sum(QStringLiteral("DWID"), id);
            const double value = text_to_number(s);
            const QString shown = plain_number_text(std::fabs(value));
            const bool receivable = value > 0.0000001;
            grid_->set_row_texts(grid_->append_row(), {rs.text(1), rs.text(2), rs.text(3), rs.text(4),
                                                       receivable ? shown : QString(),
                                                       receivable ? QString() : shown, id});
        }
    } else {
        // Exactly the cash and bank accounts the documents' 帐户 lists offer.
        if (const auto accounts = rights_filtered_records(QStringLiteral("kjkm"), document_account_condition()))
            for (const ChoosableRecord& a : *accounts)
                grid_->set_row_texts(grid_->append_row(),
                                     {a.code, a.name, opening_sum(QStringLiteral("ZHID"), a.id), a.id});
        previous_->setEnabled(false);
        next_->setEnabled(false);
        return;
    }
    offset_ = offset;
    previous_->setEnabled(offset - g_page_size >= 0);
    next_->setEnabled(offset + g_page_size < total);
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
    if (row <= 0 || row >= grid_->rowCount())
        return;
    grid_->setCurrentCell(row, std::max(grid_->currentColumn(), 0));
    const int page = tabs_->currentIndex();
    const QString id = grid_->cell_text(row, grid_->last_column());
    if (!check_record_unreferenced(QString::fromUtf16(kFields[page]), id))
        return;
    g_opening_edit_mode = page;
    g_opening_edit_id = id;
    open_window(QStringLiteral("OpeningBalanceEditWindow"), WindowMode::Modal);
}

void OpeningBalanceWindow::set_current_row_cells(const QMap<int, QString>& cells)
{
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
