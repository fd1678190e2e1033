/*
 * Saves, loads and takes back income and expense vouchers: a wxsj head with lines on subjects
 * under 6051 for income or 6402 for expense. Saving an unaudited voucher first checks the fields
 * and settles the number. Then, in one transaction, it writes the head as already audited, one
 * posting for each line, any settled amount on the account together with a sfkmx row, any open
 * rest on the partner's fixed account, and the change to the partner's balance in khsj. An audited
 * voucher accepts only a change to its remark. Taking a voucher back unaudits its postings and
 * writes the lines again into the draft table cg_djfygl, which load reads while the voucher is
 * unaudited.
 */
#include "finance/income_expense_voucher.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/audit.h"
#include "documents/document_rights.h"
#include "documents/ledger.h"
#include "documents/named_records.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "finance/account_books.h"
#include "storage/database.h"

#include <QDate>
#include <QLineEdit>

#include <cmath>

namespace {

// The SH value of an audited voucher. A save writes this value straight away, so every saved
// voucher is audited at once.
const QString kAudited = QStringLiteral("3");
const QString kLineTable = QStringLiteral("djfygl");
const QString kDraftTable = QStringLiteral("cg_djfygl");

// Shows the message and returns false, so a check can refuse in a single return.
bool refuse(const QString& message)
{
    show_message(message);
    return false;
}

bool is_subject_code(const QString& code)
{
    // Matches by prefix, so the class rows 6051 and 6402 themselves count as well.
    return code.startsWith(QLatin1String("6051")) || code.startsWith(QLatin1String("6402"));
}

// The checks before anything is written; the line total goes to v.total.
bool check_voucher(IncomeExpenseVoucher& v, VoucherField& field, double& settled)
{
    // Only one field is reported at a time: the partner before the handler, and the settled
    // amount's account only after both of those are present.
    if (!is_record_id(v.partner_id))
        field = VoucherField::Partner;
    else if (!is_record_id(v.handler_id))
        field = VoucherField::Handler;
    if (field != VoucherField::None)
        return false;
    // A non-zero settled amount needs an account. For example, 本次结算 of 100 with no account sets
    // field to Account and stops the save.
    if (!read_header_amount(v.settled, QStringLiteral("本次结算"), v.account_id, field, settled))
        return false;

    double total = 0;
    for (int i = 0; i < v.lines.size(); ++i) {
        const VoucherLine& line = v.lines[i];
        // The row numbers shown to the user start at 1.
        const int row = i + 1;
        const bool has_subject = !line.account_id.trimmed().isEmpty();
        const bool has_amount = !line.amount.trimmed().isEmpty();
        // Wholly blank lines are skipped, so empty grid rows between lines are harmless.
        if (!has_subject && !has_amount)
            continue;
        // An amount without a subject would count in the total without a line row.
        if (!has_subject || line.name.trimmed().isEmpty())
            return refuse(voucher_row_message(row, QStringLiteral("收支名称不能为空，收支失败")));
        if (!has_amount)
            return refuse(voucher_row_message(row, QStringLiteral("金额不能为空，收支失败")));
        const std::optional<double> amount = read_line_amount(line, row);
        if (!amount)
            return false;
        // Each amount is rounded to money before it is added, so the total is a sum of rounded
        // amounts.
        total += round_money(*amount);
    }
    // The total is written back to v even when the zero check below then refuses the save.
    v.total = money_text(total);
    // Lines that cancel out, such as 50 and -50, are refused just like having no lines at all.
    if (is_zero(total))
        return refuse(QStringLiteral("无保存明细资料"));
    return true;
}

} // namespace

bool is_income_kind(const DocumentKind& kind)
{
    // A kind counts as income when its stock direction is in; every other kind counts as expense
    // and uses class 6402.
    return stock_direction(kind) == kDirectionIn;
}

QString subject_class_code(const DocumentKind& kind)
{
    return is_income_kind(kind) ? QStringLiteral("6051") : QStringLiteral("6402");
}

bool read_header_amount(const QString& text, const QString& label, const QString& account_id, VoucherField& field,
                        double& value)
{
    // An unreadable amount fails here with field left as it was.
    const std::optional<double> typed = read_money_input(text, label);
    if (!typed)
        return false;
    value = *typed;
    // A zero amount needs no account, so an empty account is allowed then.
    if (!is_zero(value) && !is_record_id(account_id)) {
        field = VoucherField::Account;
        return false;
    }
    return true;
}

std::optional<double> read_line_amount(const VoucherLine& line, int row)
{
    return read_money_input(line.amount, QStringLiteral("第") + QString::number(row) + QStringLiteral("行"));
}

QString voucher_row_message(int row, const QString& text)
{
    return QStringLiteral("第") + QString::number(row) + QStringLiteral("行：") + text;
}

bool voucher_number_refused(const QString& kind_id, QString& number, const QString& own_id)
{
    // number_is_duplicate offers its automatic number in a number box.
    QLineEdit box(number);
    const bool duplicate = number_is_duplicate(kind_id, QStringLiteral("BH"), &box, own_id);
    // The box text is read back even for a duplicate, so number carries whatever the check left in
    // the box.
    number = box.text();
    return duplicate;
}

bool cancel_audit_wanted(const LoadedRecord& loaded, const std::function<bool()>& load, const VoucherHeader& v)
{
    // Only a loaded, audited voucher can be cancelled. An unsaved or unaudited one gets false
    // without a message.
    if (loaded.id.isEmpty() || loaded.audit_state != kAudited)
        return false;
    const QString kind = read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("KID"), loaded.id);
    // A user without audit rights for the kind gets false with no prompt. A kind that cannot be
    // read does not block the cancel.
    if (!kind.isEmpty() && !may_audit_documents(kind))
        return false;
    // Reloads the voucher and compares its state and stamp, so a voucher changed elsewhere since
    // it was opened is refused.
    if (!load() || v.state != loaded.audit_state || v.stamp != loaded.stamp)
        return refuse(record_changed_message());
    return cancel_audit_confirmed(loaded.id);
}

bool voucher_save_allowed(const VoucherHeader& v, DocumentKind& kind)
{
    kind = load_document_kind(v.kind_id);
    // An empty kind[0] means the kind could not be loaded.
    if (kind[0].isEmpty())
        return refuse(QStringLiteral("单据信息不完整！"));
    // Whether the voucher is new is taken from its empty id.
    return may_save_document(kind_id(kind), v.id.isEmpty(), {{}, {v.account_id}});
}

LoadedRecord loaded_voucher(const VoucherHeader& v)
{
    return loaded_document(v.id, v.state, v.stamp);
}

bool save_voucher_remark(VoucherHeader& v, const QString& question, const QString& title)
{
    if (!ask_question(question, title))
        return false;
    // The record's stamp after the write is copied back onto v, so a later save compares against
    // the stamp as it now stands.
    LoadedRecord record = loaded_voucher(v);
    if (!write_audited_remark(record, v.remark))
        return false;
    v.stamp = record.stamp;
    show_message(QStringLiteral("保存成功！"));
    return true;
}

bool write_voucher_header(FieldValues header, const DocumentKind& kind, LoadedRecord& record, QString& number)
{
    QString& id = record.id;
    // For an existing head: the save is refused if the head was changed elsewhere; otherwise the
    // head is overwritten and its draft lines are deleted, because the lines are now posted
    // instead.
    if (!id.isEmpty()) {
        if (!record_unchanged(record) || !save_record(QStringLiteral("wxsj"), header, id))
            return false;
        if (!g_database.execute(QStringLiteral("delete from cg_djfygl where DJID=?"), {id}))
            return show_db_error(kDraftTable, QStringLiteral("数据删除出错啦！"));
        return true;
    }
    // Only a new head gets the maker, the making date, the kind and the BY1 and BY2 flags.
    header += FieldValues{{QStringLiteral("ZDYG"), g_operator_name},
                          {QStringLiteral("ZDRQ"), date_to_text(g_business_date, 2)},
                          {QStringLiteral("KID"), kind_id(kind)},
                          {QStringLiteral("BY1"), QStringLiteral("F")},
                          {QStringLiteral("BY2"), QStringLiteral("F")}};
    if (!insert_numbered_record(kind_id(kind), QStringLiteral("wxsj"), header, id, QStringLiteral("数据保存出错啦！")))
        return false;
    // The number is read from the header after the insert, not taken from the number that was
    // asked for.
    number = number_in(header);
    return true;
}

bool post_voucher(VoucherHeader& v, const DocumentKind& kind, const FieldValues& header, QString& id,
                  const std::function<bool()>& rows)
{
    // Works on copies, so a failed transaction leaves v unchanged; the values are copied back only
    // after success.
    QString number = v.number;
    LoadedRecord record = loaded_voucher(v);
    const bool saved = run_document_transaction([&] {
        if (!write_voucher_header(header, kind, record, number))
            return false;
        id = record.id;
        // The head is written first because the row writers need its id. Any step that fails ends
        // the transaction.
        return rows() && document_records_exist(id) && log_document_saved(kind, number) && step_change_stamp(record);
    });
    if (!saved)
        return false;
    v.number = number;
    v.id = id;
    v.state = record.audit_state;
    v.stamp = record.stamp;
    return true;
}

void read_voucher_header(const RecordSet& rs, VoucherHeader& v)
{
    v.id = rs.text(QStringLiteral("ID"));
    v.kind_id = rs.text(QStringLiteral("KID"));
    v.number = rs.text(QStringLiteral("BH"));
    // Keeps only the first ten characters of RQ, the date part.
    v.date = rs.text(QStringLiteral("RQ")).left(10);
    v.handler_id = rs.text(QStringLiteral("YGID"));
    v.account_id = rs.text(QStringLiteral("ZHID"));
    v.settlement_method = rs.text(QStringLiteral("JSFS"));
    v.total = rs.text(QStringLiteral("HJJE"));
    v.remark = rs.text(QStringLiteral("BZ"));
    v.state = rs.text(QStringLiteral("SH"));
    v.stamp = rs.text(QStringLiteral("XGBJ")).toLongLong();
    v.maker = rs.text(QStringLiteral("ZDYG"));
}

bool write_draft_lines(const DocumentKind& kind, const VoucherHeader& v, const QString& partner_id)
{
    // The draft keeps only each line's subject, amount and remark, without the settlement or
    // partner postings, so load can rebuild the lines from it alone.
    for (const VoucherLine& line : v.lines)
        if (!add_ledger_row(kind, v.id, v.date, partner_id, v.handler_id, line.account_id, QString(),
                            money_text(text_to_number(line.amount)), line.remark, kDraftTable))
            return false;
    return true;
}

bool save_income_expense(IncomeExpenseVoucher& v)
{
    // The reported field is thrown away here.
    VoucherField field;
    return save_income_expense(v, field);
}

bool save_income_expense(IncomeExpenseVoucher& v, VoucherField& field)
{
    // field is reset first, so a caller sees None unless a check names a field.
    field = VoucherField::None;
    DocumentKind kind;
    if (!voucher_save_allowed(v, kind))
        return false;
    // An audited voucher is never posted again; only its remark is offered for saving.
    if (v.state == kAudited)
        return save_voucher_remark(v, QStringLiteral("此单已审核，只能修改[备注]栏，是否继续保存？"));

    double settled = 0;
    if (!check_voucher(v, field, settled))
        return false;
    // A duplicate number stops the save, and v.number may already hold the number the check
    // offered for the next attempt.
    if (voucher_number_refused(kind_id(kind), v.number, v.id))
        return false;

    const bool income = is_income_kind(kind);
    const double total = text_to_number(v.total);
    // The settled money goes in for income and out for expense. For example, an expense of 300
    // with 100 settled posts -100 on the account.
    const double signed_settled = income ? settled : -settled;
    // The unsettled rest is charged to the partner. With a total of 300 and 100 settled, 200 goes
    // to the partner's fixed account and to khsj.YE.
    const double open = total - settled;
    // "-1" is stored in ZHID when there is no account, and below it means no settlement posting is
    // made.
    const QString account = is_record_id(v.account_id) ? v.account_id : QStringLiteral("-1");
    FieldValues header{{QStringLiteral("BH"), v.number},
                       {QStringLiteral("RQ"), v.date},
                       {QStringLiteral("DWID"), v.partner_id},
                       {QStringLiteral("YGID"), v.handler_id},
                       {QStringLiteral("JSFS"), v.settlement_method},
                       {QStringLiteral("ZHID"), account},
                       {QStringLiteral("HJJE"), v.total},
                       {QStringLiteral("BCJS"), v.settled.trimmed()},
                       {QStringLiteral("BZ"), v.remark},
                       {QStringLiteral("SHYG"), g_operator_name},
                       {QStringLiteral("SHRQ"), date_to_text(g_business_date, 0)},
                       {QStringLiteral("SH"), kAudited}};

    // post_voucher fills id once the head exists. The lambda captures id by reference, so every
    // posting row gets the new id.
    QString id = v.id;
    const auto ledger_row = [&](const QString& subject, double amount, const QString& note) {
        return add_ledger_row(kind, id, v.date, v.partner_id, v.handler_id, subject, QString(), money_text(amount),
                              note);
    };
    return post_voucher(v, kind, header, id, [&] {
        // check_voucher refused any line that has an amount but no subject, so the lines skipped
        // here hold no amount.
        for (const VoucherLine& line : v.lines)
            if (!line.account_id.trimmed().isEmpty() && !ledger_row(line.account_id, text_to_number(line.amount),
                                                                    line.remark))
                return false;
        // The sfkmx row names the voucher both as its document and as its settlement document,
        // with the signed amount.
        if (account != QStringLiteral("-1") && !is_zero(settled)) {
            if (!ledger_row(account, signed_settled, QString())
                || !save_record(QStringLiteral("sfkmx"),
                                {{QStringLiteral("DJID"), id},
                                 {QStringLiteral("RQ"), v.date},
                                 {QStringLiteral("JE"), money_text(signed_settled)},
                                 {QStringLiteral("SFKDID"), id},
                                 {QStringLiteral("SFKDKID"), kind_id(kind)},
                                 {QStringLiteral("TYPE"), stock_direction(kind)},
                                 {QStringLiteral("DWID"), v.partner_id},
                                 {QStringLiteral("KID"), kind_id(kind)}},
                                QString()))
                return false;
        }
        const FixedAccount partner_side = income ? FixedAccount::PartnerIn : FixedAccount::PartnerOut;
        // A fully settled voucher makes no partner posting, but adjust_balance still runs, with
        // zero.
        if (!is_zero(open) && !ledger_row(fixed_account_id(partner_side), open, QString()))
            return false;
        return adjust_balance(QStringLiteral("khsj"), v.partner_id, QStringLiteral("YE"), money_text(open),
                              income ? kDirectionIn : kDirectionOut);
    });
}

bool load_income_expense(const QString& voucher_id, IncomeExpenseVoucher& v)
{
    // The head and its lines of one state: another computer's audit moves
    // the lines between the tables while the state changes.
    const Connection::ReadAsOne together(g_database);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from wxsj where ID=?"), {voucher_id}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
    if (!rs.next())
        return false;
    // Cleared first, so lines from an earlier load cannot remain.
    v = IncomeExpenseVoucher{};
    read_voucher_header(rs, v);
    v.partner_id = rs.text(QStringLiteral("DWID"));
    v.settled = rs.text(QStringLiteral("BCJS"));
    rs.close();

    // Posted rows are lines when they stand on an income or expense subject. The
    // draft holds lines only: one whose subject has gone is shown without code and
    // name, so that the save refuses it instead of dropping it.
    const bool draft = v.state != kAudited;
    const QString table = draft ? kDraftTable : kLineTable;
    if (!rs.open(QStringLiteral("select d.ZHID,k.BH,k.MC,d.JE,d.BZ,k.ID from %1 d left join kjkm k on k.ID=d.ZHID "
                                "where d.DJID=? order by d.ID")
                     .arg(table),
                 {v.id}))
        return show_db_error(table, QStringLiteral("数据查询出错啦！"));
    while (rs.next())
        if (is_subject_code(rs.text(1)) || (draft && rs.text(5).isEmpty()))
            v.lines.append({rs.text(0), rs.text(1), rs.text(2), money_text(rs.number(3)), rs.text(4)});
    return true;
}

bool cancel_audit_income_expense(const QString& voucher_id)
{
    // Reads the head's id, state and stamp as they are now, then goes on as with a loaded record.
    return cancel_audit_income_expense(read_loaded_record(QStringLiteral("wxsj"), voucher_id));
}

bool cancel_audit_income_expense(const LoadedRecord& loaded)
{
    IncomeExpenseVoucher v;
    // load is passed in rather than run here, so the reload happens only after the audit rights
    // allow the cancel.
    if (!cancel_audit_wanted(loaded, [&] { return load_income_expense(loaded.id, v); }, v))
        return false;
    LoadedRecord record = loaded;
    // The take back is the same routine the document routine table uses, here run through
    // run_guarded_write on the wxsj record.
    return run_guarded_write(record, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"),
                             [&] { return take_back_income_expense(loaded.id); });
}

bool take_back_income_expense(const QString& voucher_id)
{
    IncomeExpenseVoucher v;
    // When the voucher cannot be read or is not audited, only the unaudit runs and no draft is
    // written.
    if (!load_income_expense(voucher_id, v) || v.state != kAudited)
        return unaudit_document(voucher_id);
    // The drafts are written after the unaudit, from the lines loaded before it, with the head's
    // own kind, date and partner.
    return unaudit_document(voucher_id) && write_draft_lines(load_document_kind(v.kind_id), v, v.partner_id);
}
