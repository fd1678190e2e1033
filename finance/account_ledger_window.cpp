/*
 * Dialog listing one account's ledger rows for the period that the globals hand over. The
 * constructor builds the grid, two labels and three buttons, then fills the grid at once.
 * g_ledger_account_id, g_ledger_opening_amount and the date range must therefore be set before it
 * is created. fill_account_ledger reads the rows through read_account_ledger and splits each
 * amount into increase and decrease columns. A hidden ID column lets 查看单据 find the row's djfygl
 * record and open its document.
 */
#include "finance/account_ledger_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "finance/account_books.h"
#include "finance/finance_ui.h"
#include "storage/database.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The last grid column, with width 0, which holds djfygl.ID.
constexpr int kIdColumn = 10;

} // namespace

AccountLedgerWindow::AccountLedgerWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AccountLedgerWindow"));
    setWindowTitle(QStringLiteral("流水帐"));
    setModal(true);

    grid_ = make_list_grid(this, QStringLiteral("高级表格1"));
    balance_label_ = new QLabel(this);
    balance_label_->setObjectName(QStringLiteral("标签1"));
    total_label_ = new QLabel(this);
    total_label_->setObjectName(QStringLiteral("标签2"));

    auto* top = new QHBoxLayout;
    top->addWidget(balance_label_);
    top->addStretch(1);
    // One loop builds the three buttons; each click handler branches on the object name it
    // captured by value.
    for (const auto& [name, caption] : {std::pair{u"按钮3", u"查看单据"}, std::pair{u"按钮_打印", u"打印"},
                                        std::pair{u"按钮_导出", u"导出"}}) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromUtf16(name));
        b->setAutoDefault(false);
        top->addWidget(b);
        const QString which = QString::fromUtf16(name);
        connect(b, &QPushButton::clicked, this, [this, which] {
            if (which == QStringLiteral("按钮3"))
                open_ledger_row_document();
            else if (which == QStringLiteral("按钮_打印"))
                show_grid_print_preview(grid_, {windowTitle(), kept_list_condition(grid_), total_label_->text()}, this);
            else
                export_grid_to_excel(grid_, this);
        });
    }
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(total_label_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(bottom);
    resize(720, 460);
    fill_account_ledger();
}

void AccountLedgerWindow::fill_account_ledger()
{
    WaitCursor wait;
    // The zero widths hide 科目编号 and the ID column; 科目编号 and 编号 are always left empty by the fill.
    set_up_grid(grid_, 22, 1, {50, 80, 120, 90, 0, 130, 80, 90, 90, 180, 0},
                {QStringLiteral("编号"), QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("类型"),
                 QStringLiteral("科目编号"), QStringLiteral("科目全名"), QStringLiteral("经手人"),
                 QStringLiteral("增加金额"), QStringLiteral("减少金额"), QStringLiteral("备注"), QStringLiteral("ID")});
    const AccountLedger ledger =
        read_account_ledger(g_ledger_account_id, g_date_range_from, g_date_range_to, g_ledger_opening_amount);
    balance_label_->setText(QStringLiteral("此前余额：") + two_decimal_text(ledger.balance_before));
    // The kept condition names the account, shows the period cut to its dates (left(10) drops the
    // " 23:59" of the end text) and repeats the balance label.
    keep_list_condition(grid_, print_condition({{QStringLiteral("帐户"), read_field_by_key(QStringLiteral("kjkm"),
                                                                                        QStringLiteral("MC"),
                                                                                        g_ledger_account_id)},
                                                {QStringLiteral("日期"), print_period(g_date_range_from.left(10),
                                                                                    g_date_range_to.left(10))},
                                                {QString(), balance_label_->text()}}));
    for (const LedgerLine& line : ledger.lines) {
        // Zero and tiny negative rounding leftovers count as increases. For example, -0.00000005
        // lands in 增加金额 as 0.00, while -5 lands in 减少金额 as 5.00.
        const bool increase = line.amount >= -0.0000001;
        // The column carries the sign, so the text shows the magnitude only.
        const QString amount = two_decimal_text(std::fabs(line.amount));
        grid_->set_row_texts(grid_->append_row(),
                             {QString(), line.date, line.number, line.kind, QString(), line.account, line.handler,
                              increase ? amount : QString(), increase ? QString() : amount, line.note, line.id});
    }
    // All data rows from 1 to the last, up to and including the ID column, become read-only.
    grid_->set_read_only(1, 0, grid_->last_row(), kIdColumn);
    total_label_->setText(QStringLiteral("合计金额：") + two_decimal_text(ledger.total));
}

void AccountLedgerWindow::open_ledger_row_document()
{
    const int row = grid_->currentRow();
    // Data rows start at 1; a smaller row means no ledger row is selected.
    if (row < 1)
        return;
    const QString id = grid_->cell_text(row, kIdColumn);
    // Two lookups by the djfygl ID give the document and its kind; if either is not a record ID,
    // for example when the document is gone, nothing opens.
    const QString document = read_field_by_key(QStringLiteral("djfygl"), QStringLiteral("DJID"), id);
    const QString kind = read_field_by_key(QStringLiteral("djfygl"), QStringLiteral("KID"), id);
    if (is_record_id(document) && is_record_id(kind))
        open_document(document + QLatin1Char('|') + kind);
}

void register_account_ledger_window()
{
    // The registered factory creates the window without a parent, ignoring the request.
    register_window(QStringLiteral("AccountLedgerWindow"), [](const WindowRequest&) { return new AccountLedgerWindow; });
}
