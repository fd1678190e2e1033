/*
 * Writes and reads the money side of documents. add_ledger_row adds ledger rows, adjust_balance
 * moves a balance column on a master row, and chart_subject finds a chart subject by its code or
 * creates it. subject_opening_amount rebuilds a subject's opening figure from qc, and
 * audited_discount reads a discount an earlier audit posted. run_document_transaction wraps a
 * save, audit or cancel-audit step, and the other writers and log_document_saved are called inside
 * that step. A false from any of them makes the transaction roll back.
 */
#include "documents/ledger.h"

#include "app_frame/operation_log.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/named_records.h"
#include "documents/posting_rules.h"
#include "storage/database.h"

#include <cmath>

QString fixed_account_id(FixedAccount account)
{
    return QString::number(static_cast<int>(account));
}

QString brand_fee_subject_mark(const QString& brand_id)
{
    return QLatin1Char('<') + brand_id + QLatin1Char('>');
}

std::optional<double> subject_opening_amount(const QString& subject_id)
{
    RecordSet rs;
    // total() yields 0.0 rather than NULL when no qc row names the subject, so only a failed read
    // gives nullopt.
    if (!rs.open(QStringLiteral("select total(SL) from qc where ZHID=?"), {subject_id}) || !rs.next())
        return std::nullopt;
    double opening = rs.number(0);
    rs.close();
    const bool stock = subject_id == fixed_account_id(FixedAccount::StockValue);
    const bool receivable = subject_id == fixed_account_id(FixedAccount::PartnerIn);
    const bool payable = subject_id == fixed_account_id(FixedAccount::PartnerOut);
    if (stock) {
        // Each opening row set its stock row to the quantity and price to the cent.
        if (!rs.open(QStringLiteral("select SL,DJ from qc where PJID<>''")))
            return std::nullopt;
        // Each factor is rounded to cents, and then the product is rounded again. For example, SL
        // 2 and DJ 1.234 become 2 × 1.23 = 2.46.
        while (rs.next())
            opening += round_money(round_money(text_to_number(rs.text(0))) * round_money(text_to_number(rs.text(1))));
    } else if (receivable || payable) {
        if (!rs.open(QStringLiteral("select SL from qc where DWID<>''")))
            return std::nullopt;
        while (rs.next()) {
            const double balance = text_to_number(rs.text(0));
            // Positive partner openings count on 19 and negative ones on 101 as positive amounts.
            // SL -50 adds 50 to 101 and nothing to 19.
            if (receivable ? balance > 0 : balance < 0)
                opening += receivable ? balance : -balance;
        }
    }
    return opening;
}

bool is_repair_order_kind(const DocumentKind& kind)
{
    return has_business_category(kind, QStringLiteral("11"));
}

bool is_account_chosen(const QString& account_id)
{
    const QString id = account_id.trimmed();
    // Comparing id_value with -1 makes the text "-1" of an unselected combo count as no account,
    // just like blank text.
    return !id.isEmpty() && id_value(id) != -1;
}

std::optional<double> audited_discount(const QString& document_id, const QString& kind_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select JE from djfygl where DJID=? and KID=? and ZHID=? order by ID limit 1"),
                 {document_id, kind_id, fixed_account_id(FixedAccount::Discount)})) {
        show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    // A missing row gives 0.0, not nullopt. A stored -30 comes back as 30.
    return rs.next() ? std::fabs(rs.number(0)) : 0.0;
}

bool add_ledger_row(const DocumentKind& kind, const QString& document_id, const QString& date,
                    const QString& partner_id, const QString& staff_id, const QString& account_id,
                    const QString& warehouse_id, const QString& amount, const QString& note, const QString& table)
{
    return save_record(table,
                       {{QStringLiteral("DJID"), document_id},
                        {QStringLiteral("ZHID"), account_id},
                        {QStringLiteral("DWID"), partner_id},
                        {QStringLiteral("YGID"), staff_id},
                        {QStringLiteral("KFID"), warehouse_id},
                        {QStringLiteral("KID"), kind_id(kind)},
                        {QStringLiteral("RQ"), date},
                        {QStringLiteral("BZ"), note},
                        {QStringLiteral("JE"), amount}},
                       QString());
}

bool adjust_balance(const QString& table, const QString& row_id, const QString& column, const QString& amount,
                    const QString& direction)
{
    // Table and column come from the program; still, only real names reach SQL.
    if (!g_database.table_has_column(table, column)) {
        g_database.set_error(QStringLiteral("no such column: ") + table + QLatin1Char('.') + column);
        return show_db_error(table, QStringLiteral("数据查询出错啦！"));
    }
    RecordSet rs;
    if (!rs.open(QStringLiteral("select %1 from %2 where ID=? limit 1").arg(column, table), {row_id}))
        return show_db_error(table, QStringLiteral("数据查询出错啦！"));
    if (!rs.next()) {
        // The partner, staff member or account whose balance moves is gone:
        // another computer deleted it since the form read it.
        show_message(named_record_missing_message(master_record_noun(table), row_id));
        return false;
    }
    const double old_value = rs.number(0);
    const double moved = text_to_number(amount);
    // Any direction other than kDirectionIn subtracts. A balance of 100 moved by "30" becomes 130
    // for 进 and 70 otherwise, and the result is written back through money_text.
    const double new_value = direction == kDirectionIn ? old_value + moved : old_value - moved;
    // The read is closed before the update on the same table runs.
    rs.close();
    if (!g_database.execute(QStringLiteral("update %1 set %2=? where ID=?").arg(table, column),
                            {money_text(new_value), row_id}))
        return show_db_error(table, QStringLiteral("数据更新出错啦！"));
    return true;
}

bool run_document_transaction(const std::function<bool()>& step)
{
    // BEGIN and COMMIT failures are reported under table wxsj with the save message, whether the
    // step was a save, an audit or a cancel-audit.
    return run_checked_transaction(QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"), step);
}

bool log_document_saved(const DocumentKind& kind, const QString& number)
{
    // kind[0] is the name slot, which load_document_kind fills from klb.MC.
    return write_operation_log(QStringLiteral("保存单据 <") + kind[0] + QStringLiteral("> 单号：") + number);
}

// The chart's row of a subject found by its code. A chart that lacks it (a
// database of an older release not upgraded yet) gets it here, as the shipped
// chart holds it.
bool chart_subject(const ChartSubject& wanted, QString& subject)
{
    RecordSet rs;
    // If several rows carry the code, the one with the lowest ID wins.
    if (!rs.open(QStringLiteral("select ID from kjkm where BH=? order by ID limit 1"), {wanted.code}))
        return show_db_error(QStringLiteral("kjkm"), QStringLiteral("数据查询出错啦！"));
    if (rs.next()) {
        subject = rs.text(0);
        return true;
    }
    rs.close();
    // The missing subject is inserted with FXMBH -1, XT 1, XS 假 and zero CSJE and YE. Its code,
    // name and order come from wanted.
    if (!save_record(QStringLiteral("kjkm"), {{QStringLiteral("BH"), wanted.code},
                                                {QStringLiteral("FXMBH"), QStringLiteral("-1")},
                                                {QStringLiteral("PX"), QString::number(wanted.order)},
                                                {QStringLiteral("MC"), wanted.name},
                                                {QStringLiteral("QC"), QString()},
                                                {QStringLiteral("CSJE"), QStringLiteral("0")},
                                                {QStringLiteral("YE"), QStringLiteral("0")},
                                                {QStringLiteral("XT"), QStringLiteral("1")},
                                                {QStringLiteral("XS"), QStringLiteral("假")},
                                                {QStringLiteral("BZ"), QString()}},
                     QString()))
        return false;
    // XMBH is set to the new row's own ID in a second statement, because that ID exists only after
    // the insert. A failed update shows the error box and gives false.
    subject = QString::number(g_database.last_insert_id());
    return g_database.execute(QStringLiteral("update kjkm set XMBH=? where ID=?"), {subject, subject})
           || show_db_error(QStringLiteral("kjkm"), QStringLiteral("数据更新出错啦！"));
}
