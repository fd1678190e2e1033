/*
 * Saves, loads and takes back transfer vouchers, which move money from one paying account to one
 * or more line accounts. save_transfer checks the voucher, then writes the header already audited
 * and posts one ledger row per account, moving each account's YE balance by the row's signed
 * amount. load_transfer reads the header from wxsj and the positive lines from djfygl when
 * audited, or from cg_djfygl otherwise. take_back_transfer reverses exactly the stored audited
 * rows, un-audits the document and writes the lines back as draft lines.
 */
#include "finance/transfer_voucher.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/audit.h"
#include "documents/ledger.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "finance/account_books.h"
#include "storage/database.h"

#include <cmath>

namespace {

// State text of an audited voucher; it picks the table the lines are read from.
const QString kAudited = QStringLiteral("3");
const QString kDraftTable = QStringLiteral("cg_djfygl");

// Shows the message and returns false, so a failing check can end with one return.
bool refuse(const QString& message)
{
    show_message(message);
    return false;
}

// The checks before anything is written; the line total goes to v.total.
bool check_transfer(TransferVoucher& v, VoucherField& field, double& amount)
{
    // A handler that is not a record ID fails with no message; field tells the caller which box to
    // point at.
    if (!is_record_id(v.handler_id)) {
        field = VoucherField::Handler;
        return false;
    }
    // Reads the header amount into amount, or fails with field set.
    if (!read_header_amount(v.amount, QStringLiteral("结算"), v.account_id, field, amount))
        return false;

    double total = 0;
    for (int i = 0; i < v.lines.size(); ++i) {
        const VoucherLine& line = v.lines[i];
        // Row numbers in messages start at 1.
        const int row = i + 1;
        const bool has_account = !line.account_id.trimmed().isEmpty();
        const bool has_amount = !line.amount.trimmed().isEmpty();
        // An amount without an account would leave the paying account's money nowhere.
        if ((has_account && line.code.trimmed().isEmpty()) || (!has_account && has_amount))
            return refuse(voucher_row_message(row, QStringLiteral("帐户编号不能为空！")));
        // A line with neither account nor amount is skipped.
        if (!has_account)
            continue;
        if (!has_amount)
            return refuse(voucher_row_message(row, QStringLiteral("金额不能为空！")));
        // Paying to the paying account itself is refused.
        if (same_record_id(line.account_id, v.account_id))
            return refuse(voucher_row_message(row, QStringLiteral("帐户名称和付款帐户名称不能相同！")));
        // The picker lists every account; the operator's rights still hold.
        if (!check_right(QStringLiteral("912") + line.account_id.trimmed(), true))
            return false;
        const std::optional<double> value = read_line_amount(line, row);
        if (!value)
            return false;
        // Each line is rounded before it is summed. Lines of 100 and 50.5 give 150.5, which passes
        // only if the header amount is also 150.5.
        total += round_money(*value);
    }
    // A zero total is refused even when lines exist, as with +50 and −50.
    if (is_zero(total))
        return refuse(QStringLiteral("没有找到单据明细数据！"));
    if (!is_zero(total - amount))
        return refuse(QStringLiteral("收付款金额必须相同！"));
    v.total = money_text(total);
    return true;
}

// Moves the running balance of an account by a signed amount.
bool move_account_balance(const QString& account_id, double amount)
{
    // The sign of amount gives the direction: the paying account gets a negative amount, each line
    // account a positive one.
    return adjust_balance(QStringLiteral("kjkm"), account_id, QStringLiteral("YE"), money_text(amount), kDirectionIn);
}

} // namespace

bool save_transfer(TransferVoucher& v)
{
    // The field result is dropped for callers that do not point at a box.
    VoucherField field;
    return save_transfer(v, field);
}

bool save_transfer(TransferVoucher& v, VoucherField& field)
{
    // Reset first, so a field from an earlier call is never read after a failure that sets none.
    field = VoucherField::None;
    DocumentKind kind;
    if (!voucher_save_allowed(v, kind))
        return false;
    if (v.state == kAudited) {
        // The voucher stays as it is: the caller neither closes nor starts anew.
        save_voucher_remark(v, QStringLiteral("此单已审核，只能修改[摘要]栏，是否继续保存？"), QStringLiteral("提示"));
        return false;
    }

    double amount = 0;
    if (!check_transfer(v, field, amount))
        return false;
    // A number already in use for this kind is refused; the voucher's own ID is passed so that it
    // is not counted against itself.
    if (voucher_number_refused(kind_id(kind), v.number, v.id))
        return false;

    // The voucher is written already audited, under the operator's name and the business date.
    FieldValues header{{QStringLiteral("RQ"), v.date},
                       {QStringLiteral("DWID"), QString()},
                       {QStringLiteral("KFID"), QString()},
                       {QStringLiteral("YGID"), v.handler_id},
                       {QStringLiteral("JSFS"), v.settlement_method},
                       {QStringLiteral("ZHID"), v.account_id},
                       {QStringLiteral("HJJE"), v.total},
                       {QStringLiteral("BCJS"), v.amount.trimmed()},
                       {QStringLiteral("BZ"), v.remark},
                       {QStringLiteral("GDID"), v.spare_id},
                       {QStringLiteral("GDBH"), v.spare_text},
                       {QStringLiteral("SHYG"), g_operator_name},
                       {QStringLiteral("SHRQ"), date_to_text(g_business_date, 0)},
                       {QStringLiteral("SH"), kAudited}};
    // A draft keeps its number.
    if (v.id.isEmpty())
        header.prepend({QStringLiteral("BH"), v.number});

    // post captures id by reference, so it uses whatever id holds when post_voucher runs the
    // callback.
    QString id = v.id;
    // Each row is written before its balance moves, and && stops at the first failure.
    const auto post = [&](const QString& account, double value, const QString& note) {
        return add_ledger_row(kind, id, v.date, QString(), v.handler_id, account, QString(), money_text(value), note)
               && move_account_balance(account, value);
    };
    return post_voucher(v, kind, header, id, [&] {
        // For a payment of 150.5 from account A to B 100 and C 50.5, the rows are A −150.5, B +100
        // and C +50.5; the checks make them net to zero.
        if (is_record_id(v.account_id) && !post(v.account_id, -amount, QString()))
            return false;
        for (const VoucherLine& line : v.lines)
            if (!line.account_id.trimmed().isEmpty()
                && !post(line.account_id.trimmed(), round_money(text_to_number(line.amount)), line.remark))
                return false;
        return true;
    });
}

bool load_transfer(const QString& voucher_id, TransferVoucher& v)
{
    // The head and its lines of one state: another computer's audit moves
    // the lines between the tables while the state changes.
    const Connection::ReadAsOne together(g_database);
    RecordSet rs;
    // A database error shows its message; a missing voucher returns false without one.
    if (!rs.open(QStringLiteral("select * from wxsj where ID=?"), {voucher_id}))
        return show_db_error(QStringLiteral("wxsj"), QString());
    if (!rs.next())
        return false;
    // Cleared so that lines from an earlier load do not stay behind.
    v = TransferVoucher{};
    read_voucher_header(rs, v);
    v.amount = rs.text(QStringLiteral("BCJS"));
    v.spare_text = rs.text(QStringLiteral("GDBH"));
    v.reversed = rs.text(QStringLiteral("BY2")) == QStringLiteral("T");
    rs.close();

    const QString table = v.state == kAudited ? QStringLiteral("djfygl") : kDraftTable;
    // The out row of the paying account is negative and never a line.
    if (!rs.open(QStringLiteral("select k.ID,k.BH,k.MC,d.JE,d.BZ from %1 d join kjkm k on k.ID=d.ZHID "
                                "where d.DJID=? and d.KID=? and d.JE>0 order by d.ID")
                     .arg(table),
                 {v.id, v.kind_id}))
        return true;
    while (rs.next())
        v.lines.append({rs.text(0), rs.text(1), rs.text(2), money_text(std::fabs(rs.number(3))), rs.text(4)});
    return true;
}

bool unaudit_transfer(const QString& voucher_id)
{
    // Reads the stored record and un-audits through it.
    return unaudit_transfer(read_loaded_record(QStringLiteral("wxsj"), voucher_id));
}

bool unaudit_transfer(const LoadedRecord& loaded)
{
    const QString& voucher_id = loaded.id;
    TransferVoucher v;
    // Stops unless the cancel is wanted; the lambda loads the voucher into v for that decision.
    if (!cancel_audit_wanted(loaded, [&] { return load_transfer(voucher_id, v); }, v))
        return false;
    LoadedRecord record = loaded;
    // The take-back runs as a guarded write on the record, with the save error message.
    return run_guarded_write(record, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"),
                             [&] { return take_back_transfer(voucher_id); });
}

bool take_back_transfer(const QString& voucher_id)
{
    TransferVoucher v;
    // A voucher that cannot be read or is not audited is only un-audited as a document.
    if (!load_transfer(voucher_id, v) || v.state != kAudited)
        return unaudit_document(voucher_id);
    const DocumentKind kind = load_document_kind(v.kind_id);
    // Every balance goes back by exactly what this voucher's rows moved.
    QList<QPair<QString, double>> posted;
    RecordSet rs;
    // Rows are read before the un-audit, because they are deleted after it.
    if (!rs.open(QStringLiteral("select ZHID,JE from djfygl where DJID=? and KID=?"), {voucher_id, v.kind_id}))
        return show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
    while (rs.next())
        posted.append({rs.text(0), rs.number(1)});
    rs.close();
    if (!unaudit_document(voucher_id))
        return false;
    // A kind that posts no account amounts keeps its rows through the un-audit.
    if (!g_database.execute(QStringLiteral("delete from djfygl where DJID=? and KID=?"), {voucher_id, v.kind_id}))
        return show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据删除出错啦！"));
    // Each account moves back by its own row amount: a row of A −150.5 moves A by +150.5.
    for (const auto& [account, amount] : posted)
        if (!move_account_balance(account, -amount))
            return false;
    // The lines loaded before the un-audit are written back as draft lines.
    return write_draft_lines(kind, v, QString());
}
