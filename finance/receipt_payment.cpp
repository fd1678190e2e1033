/*
 * Saves, loads and un-audits receipt and payment documents: wxsj rows whose lines settle the open
 * amounts of other documents. list_open_documents offers a partner's documents that have an
 * auditor set and something still open, and allocate_settlement_amount spreads the amount and
 * discount over them. save_receipt_payment_record checks the input, then write_document writes, in
 * one transaction, the head, the sfkmx lines, the ledger rows and the partner balance, storing the
 * document as audited. An audited document keeps its lines in sfkmx and a not-audited one in
 * cg_sfkmx. load_receipt_payment_record reads whichever table its state names, and
 * take_back_receipt_payment copies the lines into cg_sfkmx as it un-audits. A LoadedRecord's stamp
 * guards each write against changes made elsewhere.
 */
#include "finance/receipt_payment.h"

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
#include "documents/settlement_hold.h"
#include "finance/account_books.h"
#include "finance/batch_settlement_store.h"
#include "storage/database.h"

#include <QDate>
#include <QHash>
#include <QLineEdit>

#include <cmath>

namespace {

const QString kQueryFailed = QStringLiteral("数据查询出错啦！");
const QString kSaveFailed = QStringLiteral("数据保存出错啦！");
const QString kAudited = QStringLiteral("3");

// Identifies a settled document by ID and kind; ID 12 of kind 5 gives "12|5". The same key matches
// draft sums and open amounts to their lines.
QString settlement_key(const QString& id, const QString& kind)
{
    return id + QLatin1Char('|') + kind;
}

// The kinds whose documents a receipt/payment of that money direction settles.
bool settlable_kinds(const QString& direction, QStringList& kinds)
{
    RecordSet rs;
    const QString category = QStringLiteral("%{往来业务类别:");
    // Keeps the klb kinds whose SHWL holds the money direction and one of four 往来业务类别 codes. The
    // direction goes through like_escape, so a % or _ in it matches itself under escape '\'.
    if (!rs.open(QStringLiteral("select ID from klb where SHWL like ? escape '\\'"
                                " and (SHWL like ? or SHWL like ? or SHWL like ? or SHWL like ?) order by ID"),
                 {QStringLiteral("%{财务方向:") + like_escape(direction) + QLatin1Char('%'),
                  category + QStringLiteral("11%"), category + QStringLiteral("31%"),
                  category + QStringLiteral("21%"), category + QStringLiteral("71%")}))
        return show_db_error(QStringLiteral("klb"), kQueryFailed);
    while (rs.next())
        kinds << rs.text(0);
    return true;
}

bool read_money(const QString& text, const QString& label, double& value)
{
    // value is written only when the text reads as money; the label goes to read_money_input with
    // the text.
    const std::optional<double> read = read_money_input(text, label);
    if (read)
        value = *read;
    return read.has_value();
}

// What the open amount of a settled document is now: its total less what is
// settled on it, whatever the sign of the settlement rows.
QString open_amount_text(double total, const QString& id, const QString& kind)
{
    // Example: a total of 500 with settlement rows summing to −120 leaves 380 open.
    return money_text(total - std::fabs(settled_amount_of_document(id, kind)));
}

// The settlement rows of the document in a table (sfkmx or cg_sfkmx), with the
// number, date and total of each settled document.
bool read_settlement_rows(const QString& table, const QString& document_id, bool with_open,
                          QList<SettlementLine>& lines)
{
    RecordSet rs;
    // Amounts are read without sign. A payment stores its rows negative, while the form shows them
    // positive.
    if (!rs.open(QStringLiteral("select SFKDID,SFKDKID,JE from %1 where DJID=? order by ID").arg(table), {document_id}))
        return show_db_error(QStringLiteral("sfkmx"), QStringLiteral("数据查询出错！"));
    while (rs.next()) {
        SettlementLine line;
        line.settled_id = rs.text(0);
        line.settled_kind_id = rs.text(1);
        line.settled_now = money_text(std::fabs(rs.number(2)));
        lines.append(line);
    }
    // One RecordSet is reused for each line's wxsj lookup, so all lines are read and the set
    // closed first.
    rs.close();
    for (SettlementLine& line : lines) {
        if (!rs.open(QStringLiteral("select BH,RQ,HJJE from wxsj where ID=? limit 1"), {line.settled_id}))
            return show_db_error(read_field_by_key(QStringLiteral("klb"), QStringLiteral("KMC"), line.settled_kind_id),
                                 QStringLiteral("数据查询出错！"));
        // A settled document that is gone keeps its line, with number, date and total left empty.
        if (!rs.next())
            continue;
        line.number = rs.text(0);
        line.date = rs.text(1);
        const double total = rs.number(2);
        line.total = money_text(std::fabs(total));
        // Only not-audited documents show an open amount.
        if (with_open)
            line.open = open_amount_text(total, line.settled_id, line.settled_kind_id);
    }
    return true;
}

// The settled amount of a document as settled_amount_of_document counts it;
// false when a query failed (its box shown, its part counted as 0).
bool read_settled_amount(const QString& document_id, const QString& kind_id, double& settled)
{
    // Two signed parts make up the settled amount: the sum of sfkmx rows on the document, and the
    // first discount-account row in djfygl. Callers take the absolute value. A failing part shows
    // its box, counts as 0 and makes the result false, while the other part is still read.
    settled = 0;
    bool ok = true;
    RecordSet rs;
    if (rs.open(QStringLiteral("select total(JE) from sfkmx where SFKDID=? and SFKDKID=?"), {document_id, kind_id}))
        settled += rs.next() ? rs.number(0) : 0;
    else
        ok = show_db_error(QStringLiteral("sfkmx"), kQueryFailed);
    if (rs.open(QStringLiteral("select JE from djfygl where DJID=? and KID=? and ZHID=? order by ID limit 1"),
                {document_id, kind_id, fixed_account_id(FixedAccount::Discount)}))
        settled += rs.next() ? rs.number(0) : 0;
    else
        ok = show_db_error(QStringLiteral("djfygl"), kQueryFailed);
    return ok;
}

// Inside the save's write: no line settles more than its document has open now
// (another PC may have settled it since the list was read, and a typed amount
// may exceed it). A document that is gone or no longer audited has nothing
// open. Lines of one document count together.
bool lines_within_open_amounts(const QList<SettlementLine>& lines)
{
    struct Taken {
        double open = 0;
        double sum = 0;
    };
    // Lines of one document share one entry. Two lines of 200 and 150 against 300 open fail at the
    // second line with "第2行".
    QHash<QString, Taken> taken;
    RecordSet rs;
    for (int i = 0; i < lines.size(); ++i) {
        const SettlementLine& line = lines[i];
        const double settled = text_to_number(line.settled_now);
        // Same skip rule as the writing loop in write_document, so only lines that will be written
        // are checked.
        if (is_zero(settled) || line.settled_id.isEmpty() || line.settled_kind_id.isEmpty())
            continue;
        const QString key = settlement_key(line.settled_id, line.settled_kind_id);
        auto found = taken.find(key);
        if (found == taken.end()) {
            // The total less what is settled on it (as settled_amount_of_document
            // counts it), read once per document.
            if (!rs.open(QStringLiteral("select HJJE, (select total(JE) from sfkmx where SFKDID=?1 and SFKDKID=?2)"
                                        " + ifnull((select JE from djfygl where DJID=?1 and KID=?2 and ZHID=?3"
                                        " order by ID limit 1), 0)"
                                        " from wxsj where ID=?1 and KID=?2 and SHYG<>''"),
                         {line.settled_id, line.settled_kind_id, fixed_account_id(FixedAccount::Discount)}))
                return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
            Taken t;
            if (rs.next())
                t.open = rs.number(0) - std::fabs(rs.number(1));
            rs.close();
            found = taken.insert(key, t);
        }
        found->sum += settled;
        // Both sides are rounded to money first, so floating error in the running sum cannot
        // refuse an allocation that matches exactly.
        if (round_money(found->sum) - round_money(found->open) > 0.0000001) {
            show_message(QStringLiteral("第%1行：本次结算超过未结金额！").arg(i + 1));
            return false;
        }
    }
    return true;
}

// Inside the save's transaction, behind the write guard: record is the
// document as the form loaded it, and takes the written stamp.
bool write_document(ReceiptPayment& doc, const DocumentKind& kind, double amount, double discount,
                    LoadedRecord& record)
{
    // If the document was written elsewhere since the form loaded it, the save fails before
    // anything is written.
    if (!record_unchanged(record))
        return false;
    const bool receipt = stock_direction(kind) == kDirectionIn;
    const QString direction = receipt ? kDirectionIn : kDirectionOut;
    // Receipts post positive and payments negative. The sign goes on the account, discount and
    // sfkmx rows, and the party row takes the opposite.
    const double sign = receipt ? 1 : -1;
    const QString account = is_account_chosen(doc.account_id) ? doc.account_id : QStringLiteral("-1");
    // The document is written audited at once (SH, SHYG and SHRQ set), which is why its lines go
    // straight to sfkmx and not cg_sfkmx.
    FieldValues header{
        {QStringLiteral("BH"), doc.number},
        {QStringLiteral("RQ"), doc.date},
        {QStringLiteral("DWID"), doc.partner_id},
        {QStringLiteral("YGID"), doc.handler_id},
        {QStringLiteral("JSFS"), doc.method},
        {QStringLiteral("ZHID"), account},
        {QStringLiteral("HJJE"), doc.amount.trimmed()},
        {QStringLiteral("BCJS"), QString()},
        {QStringLiteral("YHJE"), money_text(discount)},
        {QStringLiteral("BZ"), doc.remark},
        {QStringLiteral("ZDYG"), g_operator_name},
        {QStringLiteral("ZDRQ"), date_to_text(g_business_date, 2)},
        {QStringLiteral("SHYG"), g_operator_name},
        {QStringLiteral("SHRQ"), date_to_text(g_business_date, 0)},
        {QStringLiteral("SH"), kAudited},
        {QStringLiteral("KID"), kind_id(kind)},
        {QStringLiteral("BY1"), QStringLiteral("F")},
        {QStringLiteral("BY2"), QStringLiteral("F")},
    };
    QString id = doc.id;
    if (id.isEmpty()) {
        // A new document gets its ID from insert_numbered_record. Its number is then read back
        // from header, where the insert may have replaced it.
        if (!insert_numbered_record(kind_id(kind), QStringLiteral("wxsj"), header, id, kSaveFailed))
            return false;
        doc.number = number_in(header);
    } else {
        if (!save_record(QStringLiteral("wxsj"), header, id))
            return false;
        // The document's earlier sfkmx rows are removed before the open amounts are checked, so
        // they do not count against this save's own lines.
        if (!g_database.execute(QStringLiteral("delete from sfkmx where DJID=?"), {id}))
            return show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据删除出错啦！"));
    }
    if (!lines_within_open_amounts(doc.lines))
        return false;

    for (const SettlementLine& line : doc.lines) {
        const double settled = text_to_number(line.settled_now);
        if (is_zero(settled) || line.settled_id.isEmpty() || line.settled_kind_id.isEmpty())
            continue;
        // A payment settling 200 stores JE −200; read_settlement_rows turns it back into 200.
        if (!save_record(QStringLiteral("sfkmx"),
                         {{QStringLiteral("DJID"), id},
                          {QStringLiteral("RQ"), doc.date},
                          {QStringLiteral("JE"), money_text(sign * settled)},
                          {QStringLiteral("SFKDID"), line.settled_id},
                          {QStringLiteral("SFKDKID"), line.settled_kind_id},
                          {QStringLiteral("TYPE"), direction},
                          {QStringLiteral("DWID"), doc.partner_id},
                          {QStringLiteral("KID"), kind_id(kind)}},
                         QString()))
            return false;
    }

    const auto post = [&](const QString& ledger_account, double value) {
        return add_ledger_row(kind, id, doc.date, doc.partner_id, doc.handler_id, ledger_account, QString(),
                              money_text(value), QString());
    };
    // Worked receipt of 900 with a discount of 100: account +900, discount +100, party −1000, so
    // the rows balance; a payment flips every sign. A discount-only settlement without an account
    // writes no account row.
    if (is_account_chosen(doc.account_id) && !post(doc.account_id, sign * amount))
        return false;
    if (!is_zero(discount) && !post(fixed_account_id(FixedAccount::Discount), sign * discount))
        return false;
    const FixedAccount party = receipt ? FixedAccount::PartnerIn : FixedAccount::PartnerOut;
    if (!post(fixed_account_id(party), -(amount + discount)))
        return false;
    // The balance moves by the party row: down by a receipt, up by a payment.
    if (!adjust_balance(QStringLiteral("khsj"), doc.partner_id, QStringLiteral("YE"), money_text(amount + discount),
                        receipt ? kDirectionOut : kDirectionIn))
        return false;
    // The ID reaches doc and record only after every row is written. step_change_stamp moves the
    // stamp that the caller copies back.
    doc.id = id;
    record.id = id;
    return step_change_stamp(record);
}

// The remark of an audited document, behind the write guard.
bool write_remark(ReceiptPayment& doc)
{
    // Only the remark is written. The new stamp is kept so the next save from this form matches
    // the stored row.
    LoadedRecord record = loaded_receipt_payment(doc);
    if (!write_audited_remark(record, doc.remark, kQueryFailed))
        return false;
    doc.stamp = record.stamp;
    return true;
}

} // namespace

LoadedRecord loaded_receipt_payment(const ReceiptPayment& doc)
{
    return loaded_document(doc.id, doc.state, doc.stamp);
}

QString receipt_list_direction(const DocumentKind& kind)
{
    // Any kind whose settings lack "{财务方向:进" is listed as paying out.
    return kind_settings(kind).contains(QStringLiteral("{财务方向:进")) ? kDirectionIn : kDirectionOut;
}

double settled_amount_of_document(const QString& document_id, const QString& kind_id)
{
    // The failure flag is dropped here: a failed part counts as 0, and its box has already been
    // shown.
    double settled = 0;
    read_settled_amount(document_id, kind_id, settled);
    return settled;
}

QList<SettlementLine> list_open_documents(const DocumentKind& kind, const QString& partner_id, bool* ok)
{
    QList<SettlementLine> lines;
    // *ok stays false on any query failure. It becomes true once the list, possibly empty, has
    // been read.
    if (ok)
        *ok = false;
    QStringList kinds;
    if (!settlable_kinds(receipt_list_direction(kind), kinds))
        return lines;
    if (kinds.isEmpty()) {
        if (ok)
            *ok = true;
        return lines;
    }
    // The partner fills both DWID and JSDWID, then one placeholder follows per kind; three kinds
    // give "?,?,?".
    QVariantList params{partner_id, partner_id};
    for (const QString& k : kinds)
        params << k;
    const QString marks = QStringList(kinds.size(), QStringLiteral("?")).join(QLatin1Char(','));
    RecordSet rs;
    // What is owed on orders settled in a batch is owed on their settlement
    // document; the orders are no open documents of their own.
    if (!rs.open(QStringLiteral("select ID,BH,RQ,BZ,HJJE,KID,JSDWID from wxsj where (DWID=? or JSDWID=?)"
                                " and SHYG<>'' and KID in (%1) and not %2 order by ID")
                     .arg(marks, held_by_settlement_condition()),
                 params))
        return show_db_error(QStringLiteral("wxsj"), kQueryFailed), lines;
    while (rs.next()) {
        // A repair order is settled by its settlement partner only.
        if (rs.text(5) == QLatin1String("1") && rs.text(6) != partner_id)
            continue;
        SettlementLine line;
        line.settled_id = rs.text(0);
        line.settled_kind_id = rs.text(5);
        line.number = rs.text(1);
        line.date = rs.text(2);
        line.remark = rs.text(3);
        // The total keeps its stored sign here, unlike in read_settlement_rows.
        line.total = money_text(rs.number(4));
        line.open = open_amount_text(rs.number(4), line.settled_id, line.settled_kind_id);
        // Documents that are fully settled are left out.
        if (is_zero(text_to_number(line.open)))
            continue;
        lines.append(line);
    }
    if (ok)
        *ok = true;
    return lines;
}

void fill_settled_from_drafts(QList<SettlementLine>& lines, const QString& document_id)
{
    if (document_id.isEmpty())
        return;
    RecordSet rs;
    // Sums draft rows per settled document. The absolute value of each sum replaces settled_now on
    // the matching line, and lines without drafts keep their value.
    if (!rs.open(QStringLiteral("select SFKDID,SFKDKID,total(JE) from cg_sfkmx where DJID=? group by SFKDID,SFKDKID"),
                 {document_id})) {
        show_db_error(QStringLiteral("cg_sfkmx"), kQueryFailed);
        return;
    }
    QHash<QString, double> drafts;
    while (rs.next())
        drafts.insert(settlement_key(rs.text(0), rs.text(1)), rs.number(2));
    for (SettlementLine& line : lines) {
        const auto found = drafts.constFind(settlement_key(line.settled_id, line.settled_kind_id));
        if (found != drafts.constEnd())
            line.settled_now = money_text(std::fabs(*found));
    }
}

double allocate_settlement_amount(QList<SettlementLine>& lines, double amount, double discount, bool automatic)
{
    double remaining = amount + discount;
    for (SettlementLine& line : lines) {
        // Automatic mode gives each line its whole open amount while the rest covers it, then
        // whatever is left. For example, 500 over opens of 300 and 400 gives 300, then 200,
        // leaving 0; any further line gets 0.
        if (automatic)
            line.settled_now =
                remaining - text_to_number(line.open) >= -0.0000001 ? line.open : money_text(remaining);
        // Manual mode only subtracts the typed amounts, so the result goes negative when they
        // exceed amount plus discount.
        remaining -= text_to_number(line.settled_now);
    }
    return remaining;
}

QString available_amount_text(double remaining)
{
    return QStringLiteral("可分配金额： ") + money_text(remaining);
}

bool save_receipt_payment_record(ReceiptPayment& doc, ReceiptField& field, const QString& amount_label)
{
    // field stays None unless a required box is empty or no account is chosen for money that
    // moves; it then names the box the caller should point to.
    field = ReceiptField::None;
    const DocumentKind kind = load_document_kind(doc.kind_id);
    // The kind could not be loaded.
    if (kind[0].isEmpty()) {
        show_message(QStringLiteral("单据信息不完整！"));
        return false;
    }
    const bool is_new = doc.id.isEmpty();
    if (!may_save_document(kind_id(kind), is_new, {{}, {doc.account_id}}))
        return false;
    // An audited document only takes a new remark. False is returned even after that save, so
    // callers do not treat it as a full save.
    if (doc.state == kAudited) {
        if (!ask_question(QStringLiteral("此单已审核，只能修改[摘要]栏，是否继续保存？"), QStringLiteral("提示")))
            return false;
        if (write_remark(doc))
            show_message(QStringLiteral("保存成功！"));
        return false;
    }

    if (!is_account_chosen(doc.partner_id)) {
        field = ReceiptField::Partner;
        return false;
    }
    if (!is_account_chosen(doc.handler_id)) {
        field = ReceiptField::Handler;
        return false;
    }
    // Blank means nothing but ASCII spaces or full-width spaces (U+3000).
    const auto blank = [](const QString& text) {
        return QString(text).remove(QLatin1Char(' ')).remove(QChar(0x3000)).isEmpty();
    };
    if (blank(doc.amount)) {
        // A settlement that is only a discount: no money moves.
        if (blank(doc.discount)) {
            field = ReceiptField::Amount;
            return false;
        }
        // A discount-only settlement is saved with amount 0.
        doc.amount = QStringLiteral("0");
    }
    double amount = 0;
    double discount = 0;
    if (!read_money(doc.amount, amount_label, amount) || !read_money(doc.discount, QStringLiteral("优惠"), discount))
        return false;
    // Each line's typed amount is only checked for form here; the amounts are read again where
    // they are used.
    for (int i = 0; i < doc.lines.size(); ++i) {
        double settled = 0;
        if (!read_money(doc.lines[i].settled_now, QStringLiteral("第%1行").arg(i + 1), settled))
            return false;
    }
    // An account is required only when money moves.
    if (!is_account_chosen(doc.account_id) && !is_zero(amount)) {
        field = ReceiptField::Account;
        return false;
    }
    double allocated = 0;
    for (const SettlementLine& line : doc.lines)
        allocated += text_to_number(line.settled_now);
    // Example: amount 500 and discount 20 allow 520, so lines of 300 and 250 (550) are refused.
    if (allocated - (amount + discount) > 0.0000001) {
        show_message(QStringLiteral("本次结算金额超过了可分配的总金额！"));
        return false;
    }
    {
        // number_is_duplicate offers its automatic number in a number box.
        QLineEdit box(doc.number);
        const bool duplicate = number_is_duplicate(kind_id(kind), QStringLiteral("BH"), &box, doc.id);
        // The box's text is copied back even on a duplicate, so a number that number_is_duplicate
        // offers reaches the form.
        doc.number = box.text();
        if (duplicate)
            return false;
    }

    // The write works on a copy, so a failed transaction leaves doc as typed. Only ID, number,
    // state and stamp are taken back on success.
    ReceiptPayment written = doc;
    LoadedRecord record = loaded_receipt_payment(doc);
    if (!run_document_transaction([&] {
            // A failure in document_records_exist or log_document_saved also makes the
            // transaction's function return false.
            return write_document(written, kind, amount, discount, record) && document_records_exist(record.id)
                   && log_document_saved(kind, written.number);
        }))
        return false;
    doc.id = written.id;
    doc.number = written.number;
    doc.state = record.audit_state;
    doc.stamp = record.stamp;
    return true;
}

bool load_receipt_payment_record(const QString& document_id, ReceiptPayment& doc)
{
    // The head and the lines of one state: an audit on another computer
    // moves the lines between the tables as it changes the state.
    const Connection::ReadAsOne together(g_database);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,KID,BH,RQ,DWID,YGID,ZHID,JSFS,HJJE,YHJE,BZ,SH,ZDYG,XGBJ from wxsj where ID=?"),
                 {document_id}))
        return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
    if (!rs.next())
        return false;
    doc = ReceiptPayment{};
    doc.id = rs.text(0);
    doc.kind_id = rs.text(1);
    doc.number = rs.text(2);
    // Only the first 10 characters, the date part, are kept.
    doc.date = rs.text(3).left(10);
    doc.partner_id = rs.text(4);
    doc.handler_id = rs.text(5);
    doc.account_id = rs.text(6);
    doc.method = rs.text(7);
    doc.amount = rs.text(8);
    const QString stored_discount = rs.text(9);
    doc.remark = rs.text(10);
    doc.state = rs.text(11);
    doc.maker = rs.text(12);
    doc.stamp = rs.text(13).toLongLong();
    rs.close();
    // A stored discount is shown without its sign.
    if (!stored_discount.trimmed().isEmpty()) {
        doc.discount = money_text(std::fabs(text_to_number(stored_discount)));
    } else {
        // Documents stored before the discount had its column: the audit's row.
        const std::optional<double> discount = audited_discount(doc.id, doc.kind_id);
        if (!discount)
            return false;
        doc.discount = money_text(*discount);
    }
    const bool audited = doc.state == kAudited;
    // Audited documents read their lines from sfkmx without open amounts; the others read cg_sfkmx
    // and show what is still open.
    return read_settlement_rows(audited ? QStringLiteral("sfkmx") : QStringLiteral("cg_sfkmx"), doc.id, !audited,
                                doc.lines);
}

bool unaudit_receipt_payment_record(const QString& document_id)
{
    return unaudit_receipt_payment_record(read_loaded_record(QStringLiteral("wxsj"), document_id));
}

bool unaudit_receipt_payment_record(const LoadedRecord& loaded)
{
    const QString document_id = loaded.id;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KID from wxsj where ID=?"), {document_id}))
        return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
    // A missing document leaves kind empty, which skips the rights check below.
    const QString kind = rs.next() ? rs.text(0) : QString();
    rs.close();
    // The form shows an audited document; the guard finds out whether it still is.
    if (document_id.isEmpty() || loaded.audit_state != kAudited)
        return false;
    if (!kind.isEmpty() && !may_audit_documents(kind))
        return false;
    LoadedRecord record = loaded;
    // Runs under the write guard with the stamp of loaded, so the un-audit happens only against
    // the state the form showed.
    return run_guarded_write(record, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"),
                             [&] { return take_back_receipt_payment(document_id); });
}

bool take_back_receipt_payment(const QString& document_id)
{
    // When the document is no longer audited, only its own un-audit runs and no lines are copied.
    if (read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("SH"), document_id) != kAudited)
        return unaudit_document(document_id);
    // The settlement rows, read before the un-audit deletes them.
    RecordSet rows;
    if (!rows.open(QStringLiteral("select RQ,JE,SFKDID,SFKDKID,TYPE,DWID,KID from sfkmx where DJID=? order by ID"),
                   {document_id}))
        return show_db_error(QStringLiteral("sfkmx"), kQueryFailed);
    QList<FieldValues> drafts;
    while (rows.next()) {
        // Same skip rule as saving: zero rows and rows without a settled document are not carried
        // over. JE keeps its sign, and readers take its absolute value.
        if (is_zero(rows.number(1)) || rows.text(2).isEmpty() || rows.text(3).isEmpty())
            continue;
        drafts.append({{QStringLiteral("DJID"), document_id},
                       {QStringLiteral("RQ"), rows.text(0)},
                       {QStringLiteral("JE"), money_text(rows.number(1))},
                       {QStringLiteral("SFKDID"), rows.text(2)},
                       {QStringLiteral("SFKDKID"), rows.text(3)},
                       {QStringLiteral("MDID"), QString()},
                       {QStringLiteral("TYPE"), rows.text(4)},
                       {QStringLiteral("DWID"), rows.text(5)},
                       {QStringLiteral("KID"), rows.text(6)}});
    }
    rows.close();
    if (!unaudit_document(document_id))
        return false;
    // Older drafts of this document are removed first, so the copied rows do not add to them.
    if (!g_database.execute(QStringLiteral("delete from cg_sfkmx where DJID=?"), {document_id}))
        return show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据删除出错啦！"));
    for (const FieldValues& draft : drafts)
        if (!save_record(QStringLiteral("cg_sfkmx"), draft, QString()))
            return false;
    return true;
}
