/*
 * Dialog listing the cash and bank accounts in kjkm, each with its computed balance. Toolbar
 * indexes go through run_account_list_toolbar: 1 pops the cash or bank menu, 2 and 3 change or
 * delete through the subject editing functions, and any other index goes to
 * run_master_list_command. Rows the operator is refused and accounts with child codes are left out
 * of the fill. A right-click selects a row so that 明细帐目 opens that account's ledger.
 */
#include "finance/account_list_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "finance/account_books.h"
#include "finance/finance_ui.h"
#include "finance/subject_editing.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Accounts up to this ID are shipped with the program and stay.
constexpr qint64 kLastShippedAccount = 283;

} // namespace

AccountListWindow::AccountListWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AccountListWindow"));
    setWindowTitle(QStringLiteral("帐户"));
    setModal(true);

    toolbar_ = make_master_list_toolbar(this, QStringLiteral(" 修改 "),
                                        [this](int index) { run_account_list_toolbar(index); });
    grid_ = make_list_grid(this, QStringLiteral("高级表格1"));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    show_stopped_ = new QCheckBox(QStringLiteral("显示已停用数据"), this);
    show_stopped_->setObjectName(QStringLiteral("选择框_显示停用"));
    // Ticking or clearing the box refills the list at once.
    connect(show_stopped_, &QCheckBox::clicked, this, [this] { fill_account_list(); });
    // The print says whether the stopped accounts were listed, either way.
    set_list_condition(grid_, [this] {
        return print_condition({{show_stopped_->text(), show_stopped_->isChecked() ? QStringLiteral("是") : QStringLiteral("否")}});
    });

    parent_menu_ = new QMenu(QStringLiteral("父项目"), this);
    parent_menu_->setObjectName(QStringLiteral("父项目"));
    parent_menu_->addAction(QStringLiteral("现金"), this, [this] { add_cash_account(); });
    parent_menu_->addAction(QStringLiteral("银行"), this, [this] { add_bank_account(); });
    row_menu_ = new QMenu(QStringLiteral("右键"), this);
    row_menu_->setObjectName(QStringLiteral("右键"));
    row_menu_->addAction(QStringLiteral("明细帐目"), this, [this] { open_account_ledger_from_list(); });
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A right-click on the header or below the rows shows no menu; otherwise the row is
        // selected first, so current_id returns that row's ID.
        const int row = grid_->rowAt(at.y());
        if (row < 1)
            return;
        grid_->setCurrentCell(row, 0);
        row_menu_->popup(grid_->viewport()->mapToGlobal(at));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar_);
    layout->addWidget(grid_, 1);
    layout->addWidget(show_stopped_);
    resize(400, 420);
    set_up_account_list();
}

void AccountListWindow::set_up_account_list()
{
    // The zero widths hide 初始金额 and the ID in column 4.
    set_up_grid(grid_, 22, 1, {100, 160, 0, 90, 0},
                {QStringLiteral("编号"), QStringLiteral("帐户名称"), QStringLiteral("初始金额"), QStringLiteral("余额"),
                 QStringLiteral("ID")},
                {1, 1, 2, 2});
    grid_->horizontalHeader()->setStretchLastSection(false);
    fill_account_list();
}

void AccountListWindow::fill_account_list()
{
    // Only codes under 1001 or 1002 are listed; unless the box is ticked, rows with XS set to 真
    // are skipped.
    QString sql = QStringLiteral("select * from kjkm where (BH like '1001%' or BH like '1002%')");
    if (!show_stopped_->isChecked())
        sql += QStringLiteral(" and XS <> '真'");
    RecordSet rs;
    if (!rs.open(sql + QStringLiteral(" order by BH"))) {
        show_db_error(QStringLiteral("kjkm"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    // Row 0 is kept and all earlier data rows are dropped before the refill.
    grid_->setRowCount(1);
    // The refused set is read once per fill, not once per row.
    const QSet<QString> refused = refused_account_ids();
    while (rs.next()) {
        const QString id = rs.text(QStringLiteral("ID"));
        const QString code = rs.text(QStringLiteral("BH"));
        // An account that has child codes is left out, so only leaf accounts appear in the list.
        if (refused.contains(id) || has_child_codes(QStringLiteral("kjkm"), code))
            continue;
        // Each balance comes from its own ledger query through account_balance, by code.
        grid_->set_row_texts(grid_->append_row(), {code, rs.text(QStringLiteral("MC")), rs.text(QStringLiteral("CSJE")),
                                                   account_balance(code), id});
    }
    grid_->set_read_only(1, 0, grid_->last_row(), 4);
    keep_list_condition(grid_);
}

QString AccountListWindow::current_id() const
{
    const int row = grid_->currentRow();
    // Empty when no data row is selected.
    return row >= 1 ? grid_->cell_text(row, 4) : QString();
}

void AccountListWindow::run_account_list_toolbar(int index)
{
    const QString id = current_id();
    switch (index) {
    case 1:
        parent_menu_->popup(QCursor::pos());
        break;
    case 2:
        if (id.isEmpty())
            return;
        // The list is refilled after the editor closes, whatever it returned.
        open_subject_editor(QStringLiteral("修改"), id);
        fill_account_list();
        break;
    case 3:
        // Accounts up to the last shipped ID cannot be deleted; the command returns without
        // asking.
        if (id_value(id) <= kLastShippedAccount)
            return;
        // The list is refilled only when the delete went through.
        if (delete_subject_row(id, QStringLiteral("是否确认删除数据？"), QuestionButtons::YesNo, this))
            fill_account_list();
        break;
    default:
        run_master_list_command(index, grid_, this);
        break;
    }
}

void AccountListWindow::add_account_under(const QString& group_code)
{
    // The list is refilled only when the editor reports a new account.
    if (open_subject_editor_under(group_code))
        fill_account_list();
}

void AccountListWindow::add_cash_account()
{
    add_account_under(QStringLiteral("1001"));
}

void AccountListWindow::add_bank_account()
{
    add_account_under(QStringLiteral("1002"));
}

void AccountListWindow::open_account_ledger_from_list()
{
    const QString id = current_id();
    // The ledger opens only when a data row is selected.
    if (!id.isEmpty())
        open_ledger_of_account(id, this);
}

void register_account_list_window()
{
    register_window(QStringLiteral("AccountListWindow"), [](const WindowRequest&) { return new AccountListWindow; });
}
