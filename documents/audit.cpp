#include "documents/audit.h"

#include "app_frame/datetime.h"
#include "app_frame/document_kind.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/document_rights.h"
#include "documents/ledger.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"
#include "storage/database.h"

#include <cmath>

namespace {

const QString kQueryFailed = QStringLiteral("数据查询出错啦！");

// What the document's goods moved in stock at cost: the sum of its stored
// lines' quantity (signed: out negative) x the cost at which each line moved
// its goods when it was saved: a purchase's price (DJ), any other line's cost
// as it wrote it (CBDJ). Lines that moved nothing (pending, or of a kind that
// keeps no stock) and a transfer's second set are left out. Each line's
// amount is rounded to the cent, as its stock row moved by it.
bool stock_moved_at_cost(const AuditRequest& request, const DocumentKind& kind, double& value)
{
    value = 0;
    if (!counts_quantity(kind))
        return true;
    const QString cost = is_purchase_posting(kind) ? QStringLiteral("DJ") : QStringLiteral("CBDJ");
    RecordSet rs;
    if (!rs.open(QStringLiteral("select SL,%1 from wxmx where DJID=? and KID=? and ifnull(ZT,'') not in (?,'DB')")
                     .arg(cost),
                 {request.document_id, kind_id(kind), QString::fromUtf16(kPendingLineState)}))
        return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
    while (rs.next())
        value += line_amount(rs.number(0), rs.number(1));
    value = round_money(value);
    return true;
}

// Cost of the goods that leave with the document: each line at the cost it
// left stock at when it was saved, whatever the average is at the audit.
bool goods_cost(const AuditRequest& request, const DocumentKind& kind, double& cost)
{
    if (!stock_moved_at_cost(request, kind, cost))
        return false;
    cost = -cost;
    return true;
}

// A stocktake's net change at cost: on the stock-value account and, the same
// amount (a gain positive, a loss negative), on the stock gain/loss subject.
bool post_stock_change(const AuditRequest& request, const DocumentKind& kind)
{
    double change = 0;
    QString subject;
    if (!stock_moved_at_cost(request, kind, change))
        return false;
    if (is_zero(change))
        return true;
    if (!chart_subject(kStockGainLossSubject, subject))
        return false;
    for (const QString& account : {fixed_account_id(FixedAccount::StockValue), subject})
        if (!add_ledger_row(kind, request.document_id, request.date, request.partner_id, request.staff_id, account,
                            request.warehouse_id, money_text(change), QString()))
            return false;
    return true;
}

// The ledger and settlement rows of the audit and the counterparty's balance.
bool post_amounts(const AuditRequest& request, const DocumentKind& kind)
{
    const double due = text_to_number(request.amount_due);
    const double settled_now = text_to_number(request.settled_now);
    const double discount = text_to_number(request.discount);
    const double open_amount = due - settled_now - discount;
    const QString money_direction = financial_direction(kind);
    const double sign = money_direction == kDirectionIn ? 1 : -1;

    const auto post = [&](const QString& account, double amount) {
        return add_ledger_row(kind, request.document_id, request.date, request.partner_id, request.staff_id, account,
                              request.warehouse_id, money_text(amount), QString());
    };
    const auto post_fixed = [&](FixedAccount account, double amount) {
        return post(fixed_account_id(account), amount);
    };
    // What the amount brings beyond the goods' value on the stock-value
    // account (stock_row: minus the cost of goods that left, the cost of goods
    // that came in): the money side's amount due, signed as it flows, plus that.
    // Its row's note names the document.
    const auto post_cost_adjustment = [&](double stock_row) {
        const double difference = round_money(sign * due + stock_row);
        QString subject;
        if (!books_cost_adjustment(kind) || is_zero(difference))
            return true;
        RecordSet rs;
        if (!rs.open(QStringLiteral("select BH from wxsj where ID=? limit 1"), {request.document_id}))
            return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
        const QString note = kind[0] + (rs.next() ? rs.text(0) : QString());
        rs.close();
        return chart_subject(kCostAdjustmentSubject, subject)
               && add_ledger_row(kind, request.document_id, request.date, request.partner_id, request.staff_id,
                                 subject, request.warehouse_id, money_text(difference), note);
    };

    if (is_account_chosen(request.account_id) && !is_zero(settled_now)) {
        const QString amount = money_text(sign * settled_now);
        if (!post(request.account_id, sign * settled_now)
            || !save_record(QStringLiteral("sfkmx"),
                            {{QStringLiteral("DJID"), request.document_id},
                             {QStringLiteral("RQ"), request.date},
                             {QStringLiteral("JE"), amount},
                             {QStringLiteral("SFKDID"), request.document_id},
                             {QStringLiteral("DWID"), request.partner_id},
                             {QStringLiteral("SFKDKID"), kind_id(kind)},
                             {QStringLiteral("TYPE"), opposite_direction(kind)},
                             {QStringLiteral("KID"), kind_id(kind)}},
                            QString()))
            return false;
    }
    if (!is_zero(discount) && !post_fixed(FixedAccount::Discount, sign * discount))
        return false;

    if (stock_direction(kind) == kDirectionOut) {
        double cost = 0;
        if (!goods_cost(request, kind, cost))
            return false;
        if (counts_cost(kind) && has_business_category(kind, QStringLiteral("2102"))
            && !(post_fixed(FixedAccount::SalesRevenue, due) && post_fixed(FixedAccount::SalesCost, cost)))
            return false;
        if (counts_cost(kind) && has_business_category(kind, QStringLiteral("1100"))
            && !(post_fixed(FixedAccount::RepairRevenue, due) && post_fixed(FixedAccount::RepairCost, cost)))
            return false;
        if (!post_fixed(FixedAccount::StockValue, -cost) || !post_cost_adjustment(-cost))
            return false;
    } else if (!counts_quantity(kind)) {
        if (!post_fixed(FixedAccount::StockValue, due))
            return false;
    } else {
        // Goods come in at the cost their lines moved them at (a purchase at
        // its prices); a sales return takes back the sale's revenue and cost.
        double cost = 0;
        if (!stock_moved_at_cost(request, kind, cost))
            return false;
        if (counts_cost(kind) && is_sales_return(kind)
            && !(post_fixed(FixedAccount::SalesRevenue, -due) && post_fixed(FixedAccount::SalesCost, -cost)))
            return false;
        if (!post_fixed(FixedAccount::StockValue, cost) || !post_cost_adjustment(cost))
            return false;
    }

    if (is_zero(open_amount))
        return true;
    if (!post_fixed(sign > 0 ? FixedAccount::PartnerIn : FixedAccount::PartnerOut, open_amount))
        return false;
    // A document without a counterparty (a kind with {往来单位:4}) keeps its open
    // amount on the partner-side account and moves no one's balance.
    const bool without_counterparty
        = kind_settings(kind).contains(QStringLiteral("{往来单位:4}")) && !is_record_id(request.partner_id);
    return without_counterparty
           || adjust_balance(request.party_table, request.partner_id, QStringLiteral("YE"), money_text(open_amount),
                             money_direction);
}

// Deletes the document's ledger and settlement rows (a repair order's fee rows
// and every document's cost adjustment of its stock rows stay: they are its
// save's, not its audit's) and takes each
// counterparty's balance back by exactly its rows on the partner-side accounts.
// Every posting moved a balance by those rows, up by '19' and down by '101';
// read before they go, they take it back whatever the kind's direction
// settings say now.
bool take_back_postings(const QString& document_id, const DocumentKind& kind)
{
    RecordSet rs;
    const QString in = fixed_account_id(FixedAccount::PartnerIn);
    const QString out = fixed_account_id(FixedAccount::PartnerOut);
    struct PartnerRows {
        QString partner;
        QString account;
        double amount;
    };
    QList<PartnerRows> taken_back;
    if (!rs.open(QStringLiteral("select DWID,ZHID,total(JE) from djfygl where DJID=? and ZHID in (?,?)"
                                " group by DWID,ZHID order by DWID,ZHID"),
                 {document_id, in, out}))
        return show_db_error(QStringLiteral("djfygl"), kQueryFailed);
    while (rs.next())
        taken_back.append({rs.text(0), rs.text(1), rs.number(2)});
    rs.close();

    // A repair order keeps the fee rows its save wrote: only what the audit
    // posted goes.
    QString own_rows;
    QVariantList ledger_params{document_id};
    if (is_repair_order_kind(kind)) {
        if (!rs.open(QStringLiteral("select PPID from wxsj where ID=? limit 1"), {document_id}))
            return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
        const QString brand = rs.next() ? rs.text(0) : QString();
        rs.close();
        own_rows = QStringLiteral(" and not (KID=? and ") + kFeeSubjectCondition + QLatin1Char(')');
        ledger_params << kind_id(kind) << kSharedFeeSubjectMark << brand_fee_subject_mark(brand);
    }
    // The cost adjustment its save booked (what its stock rows could not keep)
    // is the save's too.
    own_rows += QStringLiteral(" and ifnull(BZ,'') not like ?");
    ledger_params << kStockAdjustmentNote + QLatin1Char('%');
    if (!g_database.execute(QStringLiteral("delete from djfygl where DJID=?") + own_rows, ledger_params))
        return show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据删除出错啦！"));
    if (!g_database.execute(QStringLiteral("delete from sfkmx where DJID=?"), {document_id}))
        return show_db_error(QStringLiteral("sfkmx"), QStringLiteral("数据删除出错啦！"));
    // A document without a counterparty table (a transfer) moves no balance.
    const QString table = party_table_for_kind(kind);
    if (!table.isEmpty())
        for (const PartnerRows& rows : taken_back)
            if (!is_zero(rows.amount) && is_record_id(rows.partner)
                && !adjust_balance(table, rows.partner, QStringLiteral("YE"), money_text(rows.amount),
                                   rows.account == in ? kDirectionOut : kDirectionIn))
                return false;
    return true;
}

} // namespace

QString audit_state_text(AuditState state)
{
    return QString::number(static_cast<int>(state));
}

bool audit_document(const AuditRequest& request)
{
    if (!stored_document_action_allowed(request.document_id, DocumentAction::Audit))
        return false;
    // Read as read_field_by_key reads it, with its box on failure.
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KID from wxsj where ID=? limit 1"), {request.document_id}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！"));
    const QString kind_of_document = rs.next() ? rs.text(0) : QString();
    rs.close();
    const DocumentKind kind = load_document_kind(kind_of_document);
    if (posts_money(kind) ? !post_amounts(request, kind) : posts_stock_change(kind) && !post_stock_change(request, kind))
        return false;

    const QVariantList stamp{g_operator_name, date_to_text(g_business_date, 0), audit_state_text(AuditState::Audited),
                             request.document_id};
    if (!g_database.execute(QStringLiteral("update wxsj set SHYG=?,SHRQ=?,SH=? where ID=?"), stamp))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"));
    if (!g_database.execute(QStringLiteral("update wxmx set SHYG=?,SHRQ=?,SH=? where DJID=?"), stamp))
        return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据保存出错啦！"));
    return true;
}

bool unaudit_document(const QString& document_id)
{
    if (!stored_document_action_allowed(document_id, DocumentAction::CancelAudit))
        return false;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select SH,KID from wxsj where ID=? limit 1"), {document_id}))
        return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
    rs.next();
    const QString state = rs.text(0);
    const QString kind_of_document = rs.text(1);

    // Another document that settles this one must be undone first: the
    // refusal names it (its kind and number) so the clerk can find it.
    if (!rs.open(QStringLiteral("select w.BH, k.MC from sfkmx s left join wxsj w on w.ID=s.DJID "
                                "left join klb k on k.ID=w.KID where s.SFKDID=? and s.KID<>? order by s.ID limit 1"),
                 {document_id, kind_of_document}))
        return show_db_error(QStringLiteral("sfkmx"), kQueryFailed);
    if (rs.next()) {
        const QString settling = (rs.text(1) + QLatin1Char(' ') + rs.text(0)).trimmed();
        show_message(QStringLiteral("此记录已有跟进操作，不能删除或反审核！")
                     + (settling.isEmpty() ? QString()
                                           : QStringLiteral("\r\n结算它的单据：") + settling));
        return false;
    }

    const DocumentKind kind = load_document_kind(kind_of_document);
    if (state != audit_state_text(AuditState::Audited))
        return true;

    if ((posts_money(kind) || posts_stock_change(kind)) && !take_back_postings(document_id, kind))
        return false;

    if (!g_database.execute(QStringLiteral("update wxsj set SHYG='',SHRQ='',SH=? where ID=?"),
                            {audit_state_text(AuditState::Unaudited), document_id}))
        return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！"));
    return true;
}

bool posts_stock_change(const DocumentKind& kind)
{
    return !posts_money(kind) && counts_quantity(kind) && counts_cost(kind)
           && has_business_category(kind, QStringLiteral("2108"));
}

bool books_cost_adjustment(const DocumentKind& kind)
{
    return posts_money(kind) && counts_quantity(kind) && !has_business_category(kind, QStringLiteral("2102"))
           && !has_business_category(kind, QStringLiteral("2103")) && !is_repair_order_kind(kind);
}
