/*
 * The window of transfer vouchers, built on VoucherWindowBase with three boxes of its own: the
 * amount, the spare combo and the reversed label. set_up_transfer_window clears the form, loads
 * the kind, fills the combos and shows a stored or new voucher. load adds the transfer-only values
 * after show_found_voucher. save reads the form through form_voucher and stores it with
 * save_transfer. Each path that changes the lines ends in total_transfer_lines, which overwrites
 * the amount box with the lines' total.
 */
#include "finance/transfer_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/document_accounts.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "documents/document_rights.h"
#include "documents/document_window_parts.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

#include <cmath>

namespace {

const QString kEdit = QStringLiteral("修改");
const QString kAudited = QStringLiteral("3");

} // namespace

TransferWindow::TransferWindow(const QString& tag, QWidget* parent)
    : VoucherWindowBase(tag, parent,
                        {QStringLiteral("工具条_转账"), QStringLiteral("zzd"), QStringLiteral("直接保存并新建"),
                         QStringLiteral("直接输入新单据"), &g_transfer_kind_info, &g_transfer_doc_id, unaudit_transfer})
{
    setObjectName(QStringLiteral("TransferWindow"));
    setWindowTitle(QStringLiteral("转账"));
    amount_ = new QLineEdit(this);
    amount_->setObjectName(QStringLiteral("本次结算编辑框"));
    spare_ = new QComboBox(this);
    spare_->setObjectName(QStringLiteral("大类组合框"));
    spare_->setEditable(true);
    reversed_ = new QLabel(QStringLiteral("已冲红"), this);
    reversed_->setObjectName(QStringLiteral("冲红标签"));
    reversed_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    reversed_->hide();
    total_->setReadOnly(true);
    // Choosing a paying account moves the focus to the amount box, the next value to type.
    connect(account_, qOverload<int>(&QComboBox::activated), this, [this] { amount_->setFocus(); });

    place_shared_boxes(QStringLiteral("    方式"), QStringLiteral("合计金额"), QStringLiteral("说明摘要："));
    place_box(0, 4, QStringLiteral("付款帐户："), account_);
    place_box(1, 4, QStringLiteral("结算："), amount_);
    place_box(2, 2, QStringLiteral("备用"), spare_);
    header_->addWidget(reversed_, 2, 6);
    header_boxes_ = {account_, handler_, method_, total_, amount_, number_, date_, spare_};
    watch_operator_edits();

    set_up_transfer_window();
}

void TransferWindow::set_up_transfer_window()
{
    // clear_voucher_form is not given the amount box, and the spare combo's typed text is kept by
    // it, so both are emptied here.
    clear_voucher_form({account_, handler_, method_, spare_});
    spare_->setEditText(QString());
    amount_->clear();
    show_audited(false);

    // Without the kind's settings nothing else is set up, and the window stays cleared.
    if (!load_voucher_kind(g_transfer_doc_kind, g_transfer_kind_info, false))
        return;
    const DocumentKind& kind = g_transfer_kind_info;
    // Column 3 holds the received amount, the only column cell_edited totals; the sixth column has
    // width 0.
    set_up_lines_grid(15, {30, 110, 210, 100, 180, 0},
                      {QStringLiteral("No"), QStringLiteral("帐户编号"), QStringLiteral("帐户名称"),
                       QStringLiteral("收款金额"), QStringLiteral("备注"), QString()});
    // A transfer is audited by every save, whatever its kind's settings say.
    audit_box_->setChecked(true);
    setWindowTitle(kind[0] + QStringLiteral(" [自动审核] "));
    commands_.read_save_then_new();
    // filling_ stays raised while the combos are filled, and load lowers it again once a voucher
    // is shown.
    filling_ = true;
    fill_combo(QStringLiteral("ygsj"), handler_, QStringLiteral("MC"), QStringLiteral("YWY='真' and XS<>'真'"),
               preselected_handler_id());
    fill_combo(QStringLiteral("dylb"), template_, QStringLiteral("MC"), QStringLiteral("KID=") + sql_text(kind_id(kind)));
    fill_document_account_combo(account_);
    fill_combo(QStringLiteral("jcxx"), method_, QStringLiteral("MC"), QStringLiteral("LBBM = '3040'"));
    filling_ = false;
    audit_box_->setEnabled(check_right(kind_action_right(kind_id(kind), KindAction::Audit)));
    // With switch 15 of the kind on, the number box is locked.
    number_->setEnabled(!kind_switch_on(kind, 15));
    reversed_->hide();
    nav_toolbar_->setEnabled(true);
    doc_toolbar_->setEnabled(true);

    show_stored_or_new_voucher(kind_id(kind), QString());
    // The cursor starts on the amount cell of the first line.
    grid_->setCurrentCell(1, 3);
    total_transfer_lines();
}

bool TransferWindow::load(const QString& id)
{
    TransferVoucher v;
    if (!show_found_voucher(load_transfer(id, v), v))
        return false;
    spare_->setEditText(v.spare_text);
    // The stored method selects the first combo item that starts with it, ignoring case. With an
    // empty stored method or no match the index stays -1, so no item is selected.
    int method = -1;
    for (int i = 0; i < method_->count() && method < 0 && !v.settlement_method.isEmpty(); ++i)
        if (method_->itemText(i).startsWith(v.settlement_method, Qt::CaseInsensitive))
            method = i;
    method_->setCurrentIndex(method);
    amount_->setText(v.amount);
    total_->setText(v.total);
    reversed_->setVisible(v.reversed);
    // A reversed voucher disables both toolbars while its red label is shown.
    nav_toolbar_->setEnabled(!v.reversed);
    doc_toolbar_->setEnabled(!v.reversed);
    filling_ = false;
    show_voucher_state();
    grid_->setCurrentCell(1, 3);
    total_transfer_lines();
    return true;
}

void TransferWindow::total_transfer_lines()
{
    total_lines();
    // Each totalling replaces whatever was typed as the amount, so after it the amount paid out
    // equals the sum of the lines.
    amount_->setText(total_->text());
}

void TransferWindow::cell_edited(int, int column)
{
    // Only an amount moves the totals.
    if (column == 3)
        total_transfer_lines();
}

TransferVoucher TransferWindow::form_voucher() const
{
    TransferVoucher v;
    read_form(v);
    v.amount = amount_->text().trimmed();
    v.spare_id = spare_->property("tag").toString();
    v.spare_text = spare_->currentText();
    return v;
}

bool TransferWindow::save()
{
    cover_form();
    TransferVoucher v = form_voucher();
    // On success save_transfer has set v.id, v.state and v.total to what was stored. The shown
    // total is taken from v.total, not from the form.
    if (!store_voucher(v, save_transfer, nullptr))
        return false;
    total_->setText(v.total);
    show_saved_document(v.id, v.state, g_transfer_doc_id);
    return true;
}

void TransferWindow::pick_line(int row, int column)
{
    if (!line_pickable(row, column))
        return;
    // The account record picked from kjkm fills the row, and the totals are then recomputed.
    put_record_into_row(row, run_picker(QStringLiteral("kjkm")));
    total_transfer_lines();
}

void register_transfer_window()
{
    // The window is registered under the same name that its constructor gives it as its object
    // name.
    register_document_window<TransferWindow>(QStringLiteral("TransferWindow"));
}
