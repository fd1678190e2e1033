#include "documents/posting_invariants.h"

#include "app_frame/document_kind.h"
#include "app_frame/money.h"
#include "app_frame/stored_records.h"
#include "documents/audit.h"
#include "documents/ledger.h"
#include "documents/named_records.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "documents/settlement_hold.h"
#include "documents/stock_levels.h"
#include "storage/chart_subjects.h"
#include "storage/database.h"
#include "storage/schema_upgrade.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// Stored quantities and balances carry two decimals.
constexpr double kTolerance = 0.005;

bool agrees(double a, double b)
{
    return std::fabs(a - b) <= kTolerance;
}

class KindCache {
public:
    const DocumentKind& get(const QString& id)
    {
        auto it = kinds_.find(id);
        if (it == kinds_.end())
            it = kinds_.insert(id, load_document_kind(id));
        return *it;
    }

private:
    QHash<QString, DocumentKind> kinds_;
};

// What the rows of one table should hold, keyed by a readable row name
// ("pjkc PJID=5 KFID=1 Qty").
using Expected = QHash<QString, double>;

QString stock_key(const QString& table, const QString& part, const QString& warehouse, const QString& staff,
                  const QString& column)
{
    QString key = table + QStringLiteral(" PJID=") + part + QStringLiteral(" KFID=") + warehouse;
    if (table == kStaffStockTable)
        key += QStringLiteral(" YGID=") + staff;
    return key + QLatin1Char(' ') + column;
}

QString balance_key(const QString& table, const QString& id)
{
    return table + QStringLiteral(" ID=") + id + QStringLiteral(" YE");
}

bool query(RecordSet& rs, const QString& sql, QStringList& problems, const QVariantList& params = {})
{
    if (rs.open(sql, params))
        return true;
    problems << QStringLiteral("query failed: ") + sql + QStringLiteral(": ") + g_database.last_error();
    return false;
}

bool has_columns(const QString& table, const QStringList& columns)
{
    for (const QString& c : columns)
        if (!g_database.table_has_column(table, c))
            return false;
    return true;
}

// The document kinds a table's rows name (its KID values, as stored) that pass
// the test; nullopt when they cannot be read. A check that only concerns some
// kinds reads the rows of those alone.
std::optional<QVariantList> stored_kinds(const QString& table, KindCache& kinds,
                                         const std::function<bool(const DocumentKind&)>& wanted, QStringList& problems)
{
    RecordSet rs;
    if (!query(rs, QStringLiteral("select distinct KID from %1").arg(table), problems))
        return std::nullopt;
    QVariantList found;
    while (rs.next())
        if (wanted(kinds.get(rs.text(0))))
            found << rs.text(0);
    return found;
}

// " KID in (?,...)" for the kinds.
QString kind_test(const QVariantList& kinds)
{
    return QStringLiteral(" KID in (") + QStringList(kinds.size(), QStringLiteral("?")).join(QLatin1Char(','))
           + QLatin1Char(')');
}

void expect_stock_from_lines(KindCache& kinds, Expected& expected, QStringList& problems)
{
    RecordSet rs;
    // A line that moved a staff member's holding row of another warehouse names it (YGKFID).
    const bool holding_warehouses = g_database.table_has_column(QStringLiteral("wxmx"), QStringLiteral("YGKFID"));
    if (!query(rs,
               QStringLiteral("select KID,PJID,KFID,TYGID,total(SL),ifnull(KCB,''),%1 from wxmx where ifnull(ZT,'')<>? "
                              "group by KID,PJID,KFID,TYGID,ifnull(KCB,''),%1")
                   .arg(holding_warehouses ? QStringLiteral("ifnull(nullif(YGKFID,''),KFID)") : QStringLiteral("KFID")),
               problems, {QString::fromUtf16(kPendingLineState)}))
        return;
    while (rs.next()) {
        const DocumentKind& kind = kinds.get(rs.text(0));
        if (!counts_quantity(kind))
            continue;
        const QString column = is_old_part_kind(kind) ? QStringLiteral("JJSL") : QStringLiteral("Qty");
        const double quantity = rs.number(4);
        // A line that left another table than its kind's (KCB) moved that one.
        const QString main_table = line_main_table(kind, rs.text(5));
        const auto warehouse = [&](const QString& table) { return table == kStaffStockTable ? rs.text(6) : rs.text(2); };
        if (is_stock_table(main_table))
            expected[stock_key(main_table, rs.text(1), warehouse(main_table), rs.text(3), column)] += quantity;
        if (is_stock_table(linked_stock_table(kind)))
            expected[stock_key(linked_stock_table(kind), rs.text(1), warehouse(linked_stock_table(kind)), rs.text(3),
                               column)] -= quantity;
    }
}

void expect_opening_stock(Expected& expected, QStringList& problems)
{
    if (!has_columns(QStringLiteral("qc"), {QStringLiteral("PJID"), QStringLiteral("KFID"), QStringLiteral("SL"),
                                            QStringLiteral("JE")}))
        return;
    RecordSet rs;
    if (!query(rs, QStringLiteral("select PJID,KFID,total(SL),total(JE) from qc where PJID<>'' group by PJID,KFID"),
               problems))
        return;
    while (rs.next()) {
        expected[stock_key(kStockTable, rs.text(0), rs.text(1), QString(), QStringLiteral("Qty"))] += rs.number(2);
        expected[stock_key(kStockTable, rs.text(0), rs.text(1), QString(), QStringLiteral("JJSL"))] += rs.number(3);
    }
}

void expect_balances(KindCache& kinds, Expected& expected, QStringList& problems)
{
    RecordSet rs;
    const QString in = fixed_account_id(FixedAccount::PartnerIn);
    if (!query(rs,
               QStringLiteral("select KID,DWID,ZHID,total(JE) from djfygl where ZHID in (?,?) group by KID,DWID,ZHID"),
               problems, {in, fixed_account_id(FixedAccount::PartnerOut)}))
        return;
    while (rs.next()) {
        const QString table = party_table_for_kind(kinds.get(rs.text(0)));
        // Rows of a document without a counterparty (-1) move no balance.
        if (table.isEmpty() || text_to_number(rs.text(1)) <= 0.0000001)
            continue;
        const double sign = rs.text(2) == in ? 1 : -1;
        expected[balance_key(table, rs.text(1))] += sign * rs.number(3);
    }
    if (has_columns(QStringLiteral("qc"), {QStringLiteral("DWID"), QStringLiteral("SL")})
        && query(rs, QStringLiteral("select DWID,total(SL) from qc where DWID<>'' group by DWID"), problems))
        while (rs.next())
            expected[balance_key(QStringLiteral("khsj"), rs.text(0))] += rs.number(1);
}

// A transfer stores its lines twice; the 'DB' set must mirror the others part by
// part (count of lines, opposite quantity).
void check_transfer_mirrors(KindCache& kinds, QStringList& problems)
{
    const std::optional<QVariantList> transfers =
        stored_kinds(QStringLiteral("wxmx"), kinds, is_warehouse_transfer, problems);
    if (!transfers || transfers->isEmpty())
        return;
    RecordSet rs;
    if (!query(rs,
               QStringLiteral("select DJID,KID,PJID,total(case when ZT is 'DB' then 0 else 1 end),"
                              "total(case when ZT is 'DB' then 1 else 0 end),"
                              "total(case when ZT is 'DB' then 0 else SL end),total(case when ZT is 'DB' then SL else 0 end)"
                              " from wxmx where")
                   + kind_test(*transfers) + QStringLiteral(" group by DJID,KID,PJID"),
               problems, *transfers))
        return;
    while (rs.next()) {
        if (!agrees(rs.number(3), rs.number(4)) || !agrees(rs.number(5), -rs.number(6)))
            problems << QStringLiteral("transfer DJID=%1 PJID=%2: lines %3 x %4, 'DB' set %5 x %6")
                            .arg(rs.text(0), rs.text(2), plain_number_text(rs.number(3)),
                                 plain_number_text(rs.number(5)), plain_number_text(rs.number(4)),
                                 plain_number_text(rs.number(6)));
    }
}

// Every repair order that names a batch settlement in JSBH carries the mark
// '厂家结算' and the settlement's party in JSDWID, and is audited exactly when
// its settlement is.
void check_batch_settlement_orders(KindCache& kinds, QStringList& problems)
{
    RecordSet rs;
    if (!query(rs,
               QStringLiteral("select o.ID,o.JSLB,o.JSDWID,o.SH,s.DWID,s.SH,s.KID,s.ID from wxsj o "
                              "join wxsj s on s.ID=o.JSBH where o.JSBH<>''"),
               problems))
        return;
    const QString audited = QStringLiteral("3");
    while (rs.next()) {
        if (!has_business_category(kinds.get(rs.text(6)), QStringLiteral("7")))
            continue;
        if (rs.text(1) != QStringLiteral("厂家结算") || rs.text(2) != rs.text(4)
            || (rs.text(3) == audited) != (rs.text(5) == audited))
            problems << QStringLiteral("wxsj ID=%1 in settlement %2: JSLB '%3', JSDWID '%4' (party '%5'), SH '%6' (settlement '%7')")
                            .arg(rs.text(0), rs.text(7), rs.text(1), rs.text(2), rs.text(4), rs.text(3), rs.text(5));
    }
}

// No order is marked as held by a settlement that does not hold it: a JSBH
// that names no stored document (or the order itself), or the mark JSLB
// '厂家结算' without a JSBH. Such an order could never be un-audited,
// deleted, settled again or offered to a receipt.
void check_orders_of_missing_settlements(QStringList& problems)
{
    RecordSet rs;
    if (!query(rs,
               QStringLiteral("select o.ID,ifnull(o.JSBH,''),ifnull(o.JSLB,'') from wxsj o "
                              "where (ifnull(o.JSBH,'')<>'' or ifnull(o.JSLB,'')=?) and not ")
                   + held_by_settlement_condition(QStringLiteral("o")) + QStringLiteral(" order by o.ID"),
               problems, {QStringLiteral("厂家结算")}))
        return;
    while (rs.next())
        problems << QStringLiteral("wxsj ID=%1: held by a settlement that does not exist (JSBH '%2', JSLB '%3')")
                        .arg(rs.text(0), rs.text(1), rs.text(2));
}

// A batch settlement's stored total (HJJE) is what the orders it holds give
// under its fee switches, kept in its HJFXX ("检查费:真 材料费:假 其它费:真 ").
// A settlement stored before the switches were kept passes with any of them.
void check_batch_settlement_totals(KindCache& kinds, QStringList& problems)
{
    RecordSet rs;
    QStringList settlement_kinds;
    if (!query(rs, QStringLiteral("select ID from klb"), problems))
        return;
    while (rs.next())
        if (has_business_category(kinds.get(rs.text(0)), QStringLiteral("7")))
            settlement_kinds << rs.text(0);
    if (settlement_kinds.isEmpty())
        return;
    if (!query(rs,
               QStringLiteral("select s.ID,s.HJJE,ifnull(s.HJFXX,''),total(o.JCF),total(o.CLF),total(o.QTF) "
                              "from wxsj s left join wxsj o on o.JSBH=cast(s.ID as text) "
                              "where s.KID in (select value from json_each(?)) group by s.ID order by s.ID"),
               problems, {QStringLiteral("[\"") + settlement_kinds.join(QStringLiteral("\",\"")) + QStringLiteral("\"]")}))
        return;
    const QString names[] = {QStringLiteral("检查费"), QStringLiteral("材料费"), QStringLiteral("其它费")};
    while (rs.next()) {
        const QString switches = rs.text(2);
        const double fees[] = {rs.number(3), rs.number(4), rs.number(5)};
        const double stored = rs.number(1);
        double wanted = 0;
        bool matches = false;
        for (int on = 0; on < 8 && !matches; ++on) {
            double total = 0;
            bool kept = true;
            for (int i = 0; i < 3; ++i) {
                const bool counted = on & (1 << i);
                if (!switches.trimmed().isEmpty()
                    && counted != switches.contains(names[i] + QStringLiteral(":真")))
                    kept = false;
                if (counted)
                    total += fees[i];
            }
            if (!kept)
                continue;
            wanted = total;
            matches = agrees(stored, total);
        }
        if (!matches)
            problems << QStringLiteral("settlement ID=%1 HJJE: stored %2, its orders give %3")
                            .arg(rs.text(0), plain_number_text(stored), plain_number_text(wanted));
    }
}

// The ledger rows of a receipt or payment net to zero: the money and the
// discount against the party row, its '101' rows (payments) counted with the
// sign they give the partner's balance.
void check_receipt_payment_rows(KindCache& kinds, QStringList& problems)
{
    RecordSet rs;
    if (!query(rs,
               QStringLiteral("select DJID,KID,total(case when ZHID=? then -JE else JE end) from djfygl "
                              "group by DJID,KID"),
               problems, {fixed_account_id(FixedAccount::PartnerOut)}))
        return;
    while (rs.next())
        if (has_business_category(kinds.get(rs.text(1)), QStringLiteral("4")) && !agrees(rs.number(2), 0))
            problems << QStringLiteral("receipt/payment DJID=%1: rows net to %2")
                            .arg(rs.text(0), money_text(rs.number(2)));
}

// Money vouchers: transfers between accounts (category 5), and with them the
// income/expense vouchers (3) and receipts and payments (4).
bool is_money_transfer(const DocumentKind& kind)
{
    return has_business_category(kind, QStringLiteral("5"));
}

bool is_money_voucher(const DocumentKind& kind)
{
    return is_money_transfer(kind) || has_business_category(kind, QStringLiteral("3"))
           || has_business_category(kind, QStringLiteral("4"));
}

// Every account's running balance is its opening amount plus its rows of the
// transfer kinds the ledger holds.
void check_account_balances(const std::optional<QVariantList>& transfers, QStringList& problems)
{
    QHash<QString, double> expected;
    RecordSet rs;
    if (query(rs, QStringLiteral("select ZHID,total(SL) from qc where ZHID<>'' group by ZHID"), problems))
        while (rs.next())
            expected[rs.text(0)] += rs.number(1);
    if (transfers && !transfers->isEmpty()
        && query(rs,
                 QStringLiteral("select KID,ZHID,total(JE) from djfygl where") + kind_test(*transfers)
                     + QStringLiteral(" group by KID,ZHID"),
                 problems, *transfers))
        while (rs.next())
            expected[rs.text(1)] += rs.number(2);
    if (!query(rs, QStringLiteral("select ID,YE from kjkm"), problems))
        return;
    while (rs.next()) {
        const double wanted = expected.take(rs.text(0));
        if (!agrees(rs.number(1), wanted))
            problems << QStringLiteral("kjkm ID=%1 YE: stored %2, postings say %3")
                            .arg(rs.text(0), plain_number_text(rs.number(1)), plain_number_text(wanted));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!agrees(it.value(), 0))
            problems << QStringLiteral("kjkm ID=%1 YE: no row, postings say %2").arg(it.key(), plain_number_text(it.value()));
}

// The rows of a transfer sum to 0.
void check_transfer_sums(const std::optional<QVariantList>& transfers, QStringList& problems)
{
    if (!transfers || transfers->isEmpty())
        return;
    RecordSet rs;
    if (!query(rs,
               QStringLiteral("select DJID,KID,total(JE) from djfygl where") + kind_test(*transfers)
                   + QStringLiteral(" group by DJID,KID"),
               problems, *transfers))
        return;
    while (rs.next())
        if (!agrees(rs.number(2), 0))
            problems << QStringLiteral("transfer DJID=%1: rows sum to %2").arg(rs.text(0), plain_number_text(rs.number(2)));
}

// A money voucher that is not audited has no ledger or settlement rows.
void check_unaudited_vouchers(KindCache& kinds, QStringList& problems)
{
    RecordSet rs;
    if (!query(rs,
              QStringLiteral("select w.ID,w.KID from wxsj w where w.SH is not '3' and ("
                             "exists (select 1 from djfygl d where d.DJID=cast(w.ID as text)) or "
                             "exists (select 1 from sfkmx s where s.DJID=cast(w.ID as text)))"),
              problems))
        return;
    while (rs.next())
        if (is_money_voucher(kinds.get(rs.text(1))))
            problems << QStringLiteral("voucher ID=%1: not audited but has ledger or settlement rows").arg(rs.text(0));
}

// A repair order that is not audited holds only the fee rows its save wrote:
// every ledger row of it is on a fee subject of its brand, and those rows
// total its inspection fee (the total of the fee grid) whenever it has any or
// stands in the multi-fee state (warranty '保内' while 9997_08 is on).
void check_unaudited_repair_fees(KindCache& kinds, QStringList& problems)
{
    const bool multi_fee_switch = setting_is_on(QStringLiteral("9997_08"));
    const QString own_row = QStringLiteral("d.DJID=cast(w.ID as text) and d.KID=w.KID and d.ZHID in "
                                           "(select cast(ID as text) from kjkm where QC=?1 or QC='<'||w.PPID||'>')");
    RecordSet rs;
    if (!query(rs,
               QStringLiteral("select w.ID,w.KID,w.BX,w.JCF,"
                              "(select total(d.JE) from djfygl d where %1),"
                              "(select count(*) from djfygl d where %1),"
                              "(select count(*) from djfygl d where d.DJID=cast(w.ID as text) and ifnull(d.BZ,'') not like ?2)"
                              " from wxsj w where w.SH is not '3'")
                   .arg(own_row),
               problems, {kSharedFeeSubjectMark, kStockAdjustmentNote + QLatin1Char('%')}))
        return;
    while (rs.next()) {
        if (!is_repair_order_kind(kinds.get(rs.text(1))))
            continue;
        const double fees = rs.number(4);
        const double fee_rows = rs.number(5);
        if (rs.number(6) > fee_rows)
            problems << QStringLiteral("repair order ID=%1: not audited but has %2 ledger rows besides its fee rows")
                            .arg(rs.text(0), plain_number_text(rs.number(6) - fee_rows));
        const bool multi_fee = multi_fee_switch && rs.text(2) == QStringLiteral("保内");
        if ((fee_rows > 0 || multi_fee) && !agrees(fees, rs.number(3)))
            problems << QStringLiteral("repair order ID=%1: fee rows total %2, its inspection fee is %3")
                            .arg(rs.text(0), plain_number_text(fees), plain_number_text(rs.number(3)));
    }
}

// No document is settled beyond its amount: what the settlement rows that
// point at it and its own discount row count as settled (as the open list of
// receipts and payments counts it) stays within its total, for every document
// that another document settles.
void check_settled_amounts(QStringList& problems)
{
    RecordSet rs;
    if (!query(rs,
               QStringLiteral("select s.SFKDID,s.SFKDKID,w.HJJE,s.settled+ifnull((select g.JE from djfygl g where "
                              "g.DJID=s.SFKDID and g.KID=s.SFKDKID and g.ZHID=? order by g.ID limit 1),0) "
                              "from (select SFKDID,SFKDKID,total(JE) settled,max(KID is not SFKDKID) others from sfkmx "
                              "group by SFKDID,SFKDKID) s join wxsj w on w.ID=s.SFKDID where s.others"),
               problems, {fixed_account_id(FixedAccount::Discount)}))
        return;
    while (rs.next())
        if (std::fabs(rs.number(3)) - std::fabs(rs.number(2)) > kTolerance)
            problems << QStringLiteral("document ID=%1 KID=%2: settled %3 of its %4")
                            .arg(rs.text(0), rs.text(1), plain_number_text(std::fabs(rs.number(3))),
                                 plain_number_text(rs.number(2)));
}

// A payroll month has one salary document (its SH "~yyyymm~").
void check_salary_months(KindCache& kinds, QStringList& problems)
{
    const std::optional<QVariantList> salary = stored_kinds(
        QStringLiteral("wxsj"), kinds,
        [](const DocumentKind& kind) { return has_business_category(kind, QStringLiteral("6401")); }, problems);
    if (!salary || salary->isEmpty())
        return;
    RecordSet rs;
    if (!query(rs,
               QStringLiteral("select SH,count(*),group_concat(ID) from wxsj where") + kind_test(*salary)
                   + QStringLiteral(" group by SH having count(*)>1"),
               problems, *salary))
        return;
    while (rs.next())
        problems << QStringLiteral("salary month %1: %2 documents (ID %3)").arg(rs.text(0), rs.text(1), rs.text(2));
}

// The tables triggers keep from the orders and their lines (the kind counts,
// the state totals, the business summary's day sums) hold what filling them
// afresh from those rows gives: the fill runs inside a savepoint that is then
// taken back. A kept row that is missing afresh must be all zero (the dust of
// amounts added and taken away again).
void check_kept_tables(QStringList& problems)
{
    struct Kept {
        const char* table;
        const char* key;     // an expression naming the row
        QStringList values;  // the kept figures
    };
    const Kept kept[] = {
        {"wxsj_js", "'KID=' || KID", {QStringLiteral("N")}},
        {"wxsj_zt", "'KID=' || KID || ' HHZT=' || HHZT",
         {QStringLiteral("N"), QStringLiteral("JCF"), QStringLiteral("CLF"), QStringLiteral("QTF"),
          QStringLiteral("HJJE")}},
        {"wxsj_rhz", "'KID=' || KID || ' LM=' || LM || ' RQ=' || RQ",
         {QStringLiteral("HJJE"), QStringLiteral("QTF"), QStringLiteral("CBJE")}},
    };
    const auto fills = kept_table_fills();
    for (const Kept& k : kept) {
        const QString table = QString::fromLatin1(k.table);
        const auto fill = std::find_if(fills.begin(), fills.end(), [&](const auto& f) { return f.first == table; });
        if (fill == fills.end() || !g_database.table_has_column(table, k.values.first()))
            continue;
        const QString sql = QStringLiteral("select %1, %2 from %3").arg(QString::fromLatin1(k.key), k.values.join(','), table);
        const auto read = [&](QHash<QString, QList<double>>& rows) {
            RecordSet rs;
            if (!query(rs, sql, problems))
                return false;
            while (rs.next()) {
                QList<double>& figures = rows[rs.text(0)];
                for (int i = 0; i < k.values.size(); ++i)
                    figures << rs.number(i + 1);
            }
            return true;
        };
        QHash<QString, QList<double>> now, afresh;
        if (!read(now))
            continue;
        if (!g_database.execute(QStringLiteral("SAVEPOINT kept_check"))) {
            problems << QStringLiteral("savepoint failed: ") + g_database.last_error();
            return;
        }
        // The day sums being filled after an upgrade: the documents they hold so far.
        const bool filled = fill_kept_table_afresh(g_database, table, fill->second);
        if (!filled)
            problems << QStringLiteral("%1: fill failed: %2").arg(table, g_database.last_error());
        const bool read_afresh = filled && read(afresh);
        g_database.execute(QStringLiteral("ROLLBACK TO kept_check"));
        g_database.execute(QStringLiteral("RELEASE kept_check"));
        if (!read_afresh)
            continue;
        QStringList keys = now.keys() + afresh.keys();
        keys.removeDuplicates();
        keys.sort();
        for (const QString& key : std::as_const(keys))
            for (int i = 0; i < k.values.size(); ++i) {
                const double was = now.value(key).value(i);
                const double is = afresh.value(key).value(i);
                if (!agrees(was, is))
                    problems << QStringLiteral("%1 %2 %3: kept %4, the rows give %5")
                                    .arg(table, key, k.values[i], plain_number_text(was), plain_number_text(is));
            }
    }
}

// The chart's row of 成本调整 ("-" where the chart lacks it); none when it
// cannot be read.
std::optional<QString> cost_adjustment_subject(QStringList& problems)
{
    RecordSet rs;
    if (!query(rs, QStringLiteral("select ID from kjkm where BH=? order by ID limit 1"), problems,
               {kCostAdjustmentSubject.code}))
        return std::nullopt;
    return rs.next() ? rs.text(0) : QStringLiteral("-");
}

// Whether the audit of a document of the kind books the value its lines
// moved on the stock-value account.
bool audit_posts_stock_value(const DocumentKind& kind)
{
    return posts_money(kind) || posts_stock_change(kind);
}

// What lines of the kind with these totals (quantity x price, quantity x the
// cost they wrote) move on the stock rows at cost: the quantity on the kind's
// main stock table and the opposite on the linked one, at the price for a
// purchase and at the written cost otherwise. Old-part lines, and kinds that
// count no quantity, move no value.
double stock_value_moved(const DocumentKind& kind, double at_price, double at_cost)
{
    const double rows = (is_stock_table(main_stock_table(kind)) ? 1 : 0)
                        - (is_stock_table(linked_stock_table(kind)) ? 1 : 0);
    if (!counts_quantity(kind) || is_old_part_kind(kind) || rows == 0)
        return 0;
    return rows * (is_purchase_posting(kind) ? at_price : at_cost);
}

// The figures of the stock-value rule below.
struct StockValueFigures {
    double stock = 0;      // the stock rows, each Qty x Price to the cent
    double opening = 0;    // the opening stock (qc, SL x DJ)
    double booked = 0;     // the ledger's rows on 39
    double unbooked = 0;   // movements of documents not audited yet
    double inherited = 0;  // the opening adjustment of the upgrades (kcjz_tz)
    // What the stock rows hold beyond all the rest explains.
    double difference() const { return stock - (opening + booked + unbooked) - inherited; }
};

// The stock-value difference the upgrades recorded as brought by an older
// file (0 when none was).
double inherited_stock_value(QStringList& problems)
{
    RecordSet rs;
    if (!g_database.table_exists(QStringLiteral("kcjz_tz"))
        || !query(rs, QStringLiteral("select total(JE) from kcjz_tz"), problems) || !rs.next())
        return 0;
    return rs.number(0);
}

// The stock-value account (39) holds the stock on hand at cost: the value of
// the stock rows (pjkc and ygpjkc, Qty x Price, each to the cent) is the
// opening figure of 39 (the opening stock at cost) plus the ledger's rows on
// 39 plus the value moved by the lines of documents whose audit books it and
// that are not audited yet. A kind whose audit books no stock value moves
// none (a maker's loan moves its goods at value 0; staff loans and transfers
// move value between rows and net to nothing), so nothing is allowed for it.
// A line moves value as stock_value_moved says, each line rounded to the
// cent as its row moved; pending lines move none. Rows hold cents and every
// booking is the very cents a row moved: no allowance but for the difference
// an older file brought (inherited_stock_value).
StockValueFigures stock_value_figures(KindCache& kinds, QStringList& problems)
{
    StockValueFigures f;
    RecordSet rs;
    for (const QString& table : {kStockTable, kStaffStockTable})
        if (query(rs, QStringLiteral("select Qty*Price from %1").arg(table), problems))
            while (rs.next())
                f.stock += round_money(rs.number(0));
    const QString stock_value = fixed_account_id(FixedAccount::StockValue);
    const std::optional<double> opening = subject_opening_amount(stock_value);
    if (!opening) {
        problems << QStringLiteral("query failed: the opening figure of 39: ") + g_database.last_error();
        return f;
    }
    f.opening = *opening;
    if (query(rs, QStringLiteral("select total(JE) from djfygl where ZHID=?"), problems, {stock_value}) && rs.next())
        f.booked = rs.number(0);
    // Only the kinds whose audit books the stock value wait for it.
    const std::optional<QVariantList> booking =
        stored_kinds(QStringLiteral("wxmx"), kinds, audit_posts_stock_value, problems);
    if (!booking)
        return f;
    QVariantList params{QString::fromUtf16(kPendingLineState)};
    params << *booking;
    if (!booking->isEmpty()
        && !query(rs,
                  QStringLiteral("select m.KID,m.SL,m.DJ,m.CBDJ from wxmx m left join wxsj w on w.ID=m.DJID "
                                 "where ifnull(m.ZT,'')<>? and w.SH is not '3' and m.")
                      + kind_test(*booking).trimmed(),
                  problems, params))
        return f;
    while (!booking->isEmpty() && rs.next()) {
        const DocumentKind& kind = kinds.get(rs.text(0));
        f.unbooked += stock_value_moved(kind, line_amount(rs.number(1), rs.number(2)),
                                        line_amount(rs.number(1), rs.number(3)));
    }
    f.inherited = inherited_stock_value(problems);
    return f;
}

void check_stock_value(KindCache& kinds, QStringList& problems)
{
    const StockValueFigures f = stock_value_figures(kinds, problems);
    // Sums of cents: only the last bits of the floating sums may differ.
    if (std::fabs(f.difference()) < 0.001)
        return;
    QString text = QStringLiteral("stock value %1: the stock-value account books %2, with the opening stock %3 and "
                                  "the movements not booked yet %4 it should be %5")
                       .arg(money_text(f.stock), money_text(f.booked), money_text(f.opening), money_text(f.unbooked),
                            money_text(f.opening + f.booked + f.unbooked + f.inherited));
    if (!is_zero(f.inherited))
        text += QStringLiteral(" (%1 of it inherited from an older release)").arg(money_text(f.inherited));
    problems << text;
}

// What every stock row should hold at cost: its opening value, what each
// stored line put into it (line_row_moves: its amount less what the row could
// not keep, or the goods' cost for the row they left), and the remainders
// booked for it (on its document, or apart for a deleted one: their rows on
// the stock-value account name the row). Compared row by row, so that value
// moved from one row into another is found though the sums agree. A file
// whose stock an older release left apart from the books (an inherited
// difference recorded) has no such history for its rows and is not compared
// row by row.
void check_stock_row_values(KindCache& kinds, QStringList& problems)
{
    if (!is_zero(inherited_stock_value(problems)))
        return;
    QHash<QString, double> expected;
    const auto key = [](const QString& table, const StockRowKey& row) {
        return stock_key(table, row.part_id, row.warehouse_id, row.staff_id, QStringLiteral("value"));
    };
    RecordSet rs;
    if (has_columns(QStringLiteral("qc"), {QStringLiteral("PJID"), QStringLiteral("KFID"), QStringLiteral("SL"),
                                           QStringLiteral("DJ")})
        && query(rs, QStringLiteral("select PJID,KFID,SL,DJ from qc where PJID<>''"), problems))
        while (rs.next())
            expected[key(kStockTable, {rs.text(0), rs.text(1), QString()})] +=
                round_money(round_money(rs.number(2)) * round_money(rs.number(3)));
    const bool holding_warehouses = g_database.table_has_column(QStringLiteral("wxmx"), QStringLiteral("YGKFID"));
    if (query(rs,
              QStringLiteral("select KID,PJID,KFID,TYGID,ifnull(KCB,''),%1,SL,CBDJ,CBTZ,ifnull(ZT,'') from wxmx "
                             "where ifnull(ZT,'')<>?")
                  .arg(holding_warehouses ? QStringLiteral("ifnull(YGKFID,'')") : QStringLiteral("''")),
              problems, {QString::fromUtf16(kPendingLineState)}))
        while (rs.next()) {
            StoredLine line;
            line.kind_id = rs.text(0);
            line.part_id = rs.text(1);
            line.warehouse_id = rs.text(2);
            line.staff_id = rs.text(3);
            line.table = rs.text(4);
            line.holding_warehouse_id = rs.text(5);
            line.quantity = rs.number(6);
            line.cost = rs.number(7);
            line.unkept = rs.number(8);
            line.state = rs.text(9);
            for (const LineRowMove& move : line_row_moves(kinds.get(line.kind_id), line))
                expected[key(move.table, move.key)] += move.value;
        }
    if (query(rs, QStringLiteral("select BZ,JE from djfygl where ZHID=? and BZ like ?"), problems,
              {fixed_account_id(FixedAccount::StockValue), QLatin1Char('%') + kStockAdjustmentNote + QStringLiteral("（配件%")}))
        while (rs.next()) {
            QString table;
            StockRowKey row;
            if (stock_row_of_note(rs.text(0), table, row))
                expected[key(table, row)] += rs.number(1);
        }
    for (const QString& table : {kStockTable, kStaffStockTable}) {
        const bool staff = table == kStaffStockTable;
        if (!query(rs, QStringLiteral("select PJID,KFID,%1,Qty*Price from %2").arg(staff ? QStringLiteral("YGID") : QStringLiteral("''"), table),
                   problems))
            continue;
        while (rs.next()) {
            const QString name = key(table, {rs.text(0), rs.text(1), rs.text(2)});
            const double stored = round_money(rs.number(3));
            const double wanted = round_money(expected.take(name));
            // The difference alone, so that a row an older release left apart
            // is named by the same text however it moves since.
            if (std::fabs(stored - wanted) >= 0.001)
                problems << QStringLiteral("%1: %2 apart from what its lines and booked rows put in")
                                .arg(name, money_text(stored - wanted));
        }
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (std::fabs(round_money(it.value())) >= 0.001)
            problems << QStringLiteral("%1: no row, its lines and booked rows put in %2").arg(it.key(), money_text(it.value()));
}

// Every audited goods document's rows account for its amount. What the
// partner side and the accounts took (the money rows, the discount and the
// open amount on 19, less the open amount on 101: the money in, signed; an
// amount settled without an account, which moves no money row, as its
// header's BCJS) is its amount (HJJE) in its financial direction, and it
// equals what the goods
// give: for a sale or a sales return with cost keeping the revenue row (213),
// whose cost row (229) is the stock value's row (39) negated; for every other
// kind that books the difference (books_cost_adjustment) the cost that left
// or came in plus the difference on the cost-adjustment subject.
void check_goods_documents_account_for_amounts(KindCache& kinds, QStringList& problems)
{
    const auto revenue_kind = [](const DocumentKind& kind) {
        return posts_money(kind) && counts_quantity(kind) && counts_cost(kind)
               && (has_business_category(kind, QStringLiteral("2102"))
                   || has_business_category(kind, QStringLiteral("2103")));
    };
    const std::optional<QVariantList> goods = stored_kinds(
        QStringLiteral("djfygl"), kinds,
        [&](const DocumentKind& kind) { return revenue_kind(kind) || books_cost_adjustment(kind); }, problems);
    if (!goods || goods->isEmpty())
        return;
    RecordSet rs;
    const std::optional<QString> adjustment_subject = cost_adjustment_subject(problems);
    if (!adjustment_subject)
        return;
    const QString& adjustment = *adjustment_subject;
    const QString stock = fixed_account_id(FixedAccount::StockValue);
    const QString revenue = fixed_account_id(FixedAccount::SalesRevenue);
    const QString cost = fixed_account_id(FixedAccount::SalesCost);
    // ?1 39, ?2 213, ?3 229, ?4 the adjustment subject, ?5 101, ?6 the note of
    // the save's cost adjustment (not the audit's), then the kinds.
    QVariantList params{stock, revenue, cost, adjustment, fixed_account_id(FixedAccount::PartnerOut),
                        kStockAdjustmentNote + QLatin1Char('%')};
    params << *goods;
    QStringList numbered;
    for (int i = 0; i < goods->size(); ++i)
        numbered << QStringLiteral("?%1").arg(i + 7);
    if (!query(rs,
               QStringLiteral("select d.DJID,d.KID,w.HJJE,total(case when d.ZHID=?1 then d.JE else 0 end),"
                              "total(case when d.ZHID=?2 then d.JE else 0 end),"
                              "total(case when d.ZHID=?3 then d.JE else 0 end),"
                              "total(case when d.ZHID=?4 then d.JE else 0 end),"
                              "total(case when d.ZHID in (?1,?2,?3,?4) then 0 when d.ZHID=?5 then -d.JE else d.JE end),"
                              "w.BCJS,exists (select 1 from sfkmx s where s.DJID=d.DJID and s.SFKDID=d.DJID)"
                              " from djfygl d join wxsj w on w.ID=d.DJID and w.SH='3' where ifnull(d.BZ,'') not like ?6 and d.KID in (")
                   + numbered.join(QLatin1Char(',')) + QStringLiteral(") group by d.DJID,d.KID order by d.DJID"),
               problems, params))
        return;
    while (rs.next()) {
        const DocumentKind& kind = kinds.get(rs.text(1));
        const double sign = financial_direction(kind) == kDirectionIn ? 1 : -1;
        // An amount settled with no account chosen moved no money row.
        const double money_in = rs.number(7) + (rs.number(9) != 0 ? 0 : sign * rs.number(8));
        const double stock_row = rs.number(3);
        const double goods = revenue_kind(kind) ? rs.number(4) : rs.number(6) - stock_row;
        if (!agrees(money_in, sign * rs.number(2)) || !agrees(money_in, goods)
            || (revenue_kind(kind) && !agrees(rs.number(5), -stock_row)))
            problems << QStringLiteral("goods document DJID=%1 KID=%2: amount %3, money side %4, stock value %5, "
                                       "revenue %6, cost %7, cost adjustment %8")
                            .arg(rs.text(0), rs.text(1), plain_number_text(rs.number(2)), plain_number_text(money_in),
                                 plain_number_text(stock_row), plain_number_text(rs.number(4)),
                                 plain_number_text(rs.number(5)), plain_number_text(rs.number(6)));
    }
}

// Compares the stored figures of a table with what is expected of them; every row
// seen is taken out of the expectations.
void compare_rows(const QString& sql, const QStringList& columns,
                  const std::function<QString(const RecordSet&, const QString&)>& key_of, Expected& expected,
                  QStringList& problems)
{
    RecordSet rs;
    if (!query(rs, sql, problems))
        return;
    QSet<QString> seen;
    while (rs.next()) {
        for (const QString& column : columns) {
            const QString key = key_of(rs, column);
            if (seen.contains(key)) {
                problems << key + QStringLiteral(": more than one row");
                continue;
            }
            seen.insert(key);
            const double stored = rs.number(column);
            const double wanted = expected.take(key);
            if (!agrees(stored, wanted))
                problems << QStringLiteral("%1: stored %2, postings say %3")
                                .arg(key, plain_number_text(stored), plain_number_text(wanted));
        }
    }
}

} // namespace

// Lines (and so stock movements) of a document whose header row is gone.
void check_lines_have_documents(QStringList& problems)
{
    RecordSet rs;
    if (!query(rs, QStringLiteral("select m.DJID,count(*),total(m.SL) from wxmx m "
                                  "where not exists (select 1 from wxsj w where w.ID=m.DJID) group by m.DJID"),
               problems))
        return;
    while (rs.next())
        problems << QStringLiteral("wxmx DJID=%1: %2 lines (quantity %3) without their document")
                        .arg(rs.text(0), rs.text(1), plain_number_text(rs.number(2)));
}

// Document lines, stock rows and ledger rows naming a part, partner or account
// that is not there (deleted while a document naming it was saved).
void check_named_records_exist(QStringList& problems)
{
    problems << rows_naming_missing_records();
}

// The value a stock row cannot keep is booked on the document that moved it:
// its rows on the stock-value account and on 成本调整 are the same amount,
// minus what its lines' rows could not keep (CBTZ), rounded once; what a
// deleted document's rows could not keep stands alone, the two accounts
// alike. No stock row keeps a value of the other sign than its quantity.
void check_stock_adjustments(QStringList& problems)
{
    RecordSet rs;
    const std::optional<QString> adjustment_subject = cost_adjustment_subject(problems);
    if (!adjustment_subject)
        return;
    const QString& adjustment = *adjustment_subject;
    const QString stock = fixed_account_id(FixedAccount::StockValue);
    if (query(rs,
              QStringLiteral("select DJID,total(case when ZHID=?1 then JE else 0 end),"
                             "total(case when ZHID=?2 then JE else 0 end),"
                             "(select total(m.CBTZ) from wxmx m where m.DJID=d.DJID and ifnull(m.ZT,'')<>?4) "
                             "from djfygl d where (BZ=?3 or BZ like ?3||'：%') group by DJID "
                             "union all select w.ID,0,0,(select total(m.CBTZ) from wxmx m where m.DJID=cast(w.ID as text) "
                             "and ifnull(m.ZT,'')<>?4) from wxsj w where not exists (select 1 from djfygl g "
                             "where g.DJID=cast(w.ID as text) and (g.BZ=?3 or g.BZ like ?3||'：%')) and exists (select 1 from wxmx m "
                             "where m.DJID=cast(w.ID as text) and m.CBTZ<>'' and m.CBTZ<>0)"),
              problems, {stock, adjustment, kStockAdjustmentNote, QString::fromUtf16(kPendingLineState)}))
        while (rs.next()) {
            const double wanted = -rs.number(3);
            if (std::fabs(rs.number(1) - rs.number(2)) >= 0.001 || std::fabs(rs.number(1) - wanted) >= 0.001)
                problems << QStringLiteral("cost adjustment DJID=%1: stock value %2, 成本调整 %3, its lines leave %4")
                                .arg(rs.text(0), plain_number_text(rs.number(1)), plain_number_text(rs.number(2)),
                                     plain_number_text(wanted));
        }
    // What a row was left holding beyond its lines, booked for that row on its
    // document or apart: the two accounts alike, row by row.
    if (query(rs,
              QStringLiteral("select DJID,BZ,total(case when ZHID=?1 then JE else 0 end),"
                             "total(case when ZHID=?2 then JE else 0 end) from djfygl "
                             "where BZ like ?3 or (DJID='' and BZ like ?4) group by DJID,BZ"),
              problems,
              {stock, adjustment, QLatin1Char('%') + kStockAdjustmentNote + QStringLiteral("（配件%"),
               kDeletedStockAdjustmentNote + QLatin1Char('%')}))
        while (rs.next())
            if (std::fabs(rs.number(2) - rs.number(3)) >= 0.001)
                problems << QStringLiteral("cost adjustment DJID='%1' %2: stock value %3, 成本调整 %4")
                                .arg(rs.text(0), rs.text(1), plain_number_text(rs.number(2)),
                                     plain_number_text(rs.number(3)));
    for (const QString& table : {kStockTable, kStaffStockTable})
        if (query(rs, QStringLiteral("select PJID,KFID,Qty,Price from %1 where abs(Qty)>1e-7 and Price<-1e-9").arg(table),
                  problems))
            while (rs.next())
                problems << QStringLiteral("%1 PJID=%2 KFID=%3: %4 at a price below zero (%5)")
                                .arg(table, rs.text(0), rs.text(1), plain_number_text(rs.number(2)),
                                     plain_number_text(rs.number(3)));
}

// No staff member holds less than nothing.
void check_staff_holdings(QStringList& problems)
{
    RecordSet rs;
    if (!query(rs, QStringLiteral("select PJID,KFID,YGID,Qty from ygpjkc where Qty < -1e-7"), problems))
        return;
    while (rs.next())
        problems << QStringLiteral("ygpjkc PJID=%1 KFID=%2 YGID=%3 Qty: %4, below zero")
                        .arg(rs.text(0), rs.text(1), rs.text(2), plain_number_text(rs.number(3)));
}

// The faults the file brought from earlier releases, as recorded at the first
// start of this program on it (jcwt), go last, each named as inherited.
static void name_inherited_problems(QStringList& problems)
{
    if (problems.isEmpty() || !g_database.table_exists(QStringLiteral("jcwt")))
        return;
    QSet<QString> recorded;
    RecordSet rs;
    if (!query(rs, QStringLiteral("select WT from jcwt"), problems))
        return;
    while (rs.next())
        recorded.insert(rs.text(0));
    QStringList inherited;
    for (auto it = problems.begin(); it != problems.end();)
        if (recorded.contains(*it)) {
            inherited << QStringLiteral("inherited from an older release: ") + *it;
            it = problems.erase(it);
        } else {
            ++it;
        }
    problems << inherited;
}

double unexplained_stock_value_difference()
{
    KindCache kinds;
    QStringList problems;
    return stock_value_figures(kinds, problems).difference();
}

void record_inherited_stock_value_at_upgrade()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    // Runs once per file, at the first start of this program on it: the
    // stock-value difference as an opening adjustment, then every fault the
    // checker still finds, item by item, as inherited.
    add_upgrade_recorder([](Connection& db) {
        const QString when = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        const double difference = unexplained_stock_value_difference();
        if (std::fabs(difference) > 0.01) {
            RecordSet rs(db);
            const QString from =
                rs.open(QStringLiteral("select XTBB from xt limit 1")) && rs.next() ? rs.text(0) : QString();
            rs.close();
            if (!db.execute(QStringLiteral("insert into kcjz_tz (XTBB, JE, RQ) values (?, ?, ?) "
                                           "on conflict (XTBB) do update set JE = JE + excluded.JE"),
                            {from, money_text(difference), when}))
                return false;
        }
        for (const QString& problem : check_posting_invariants())
            if (!db.execute(QStringLiteral("insert or ignore into jcwt (WT, RQ) values (?, ?)"), {problem, when}))
                return false;
        return true;
    });
}

QStringList check_posting_invariants()
{
    QStringList problems;
    KindCache kinds;
    Expected expected;
    expect_stock_from_lines(kinds, expected, problems);
    expect_opening_stock(expected, problems);
    expect_balances(kinds, expected, problems);
    check_transfer_mirrors(kinds, problems);
    check_batch_settlement_orders(kinds, problems);
    check_orders_of_missing_settlements(problems);
    // The transfer kinds the ledger holds, read once for both checks.
    const std::optional<QVariantList> transfers =
        stored_kinds(QStringLiteral("djfygl"), kinds, is_money_transfer, problems);
    check_account_balances(transfers, problems);
    check_transfer_sums(transfers, problems);
    check_unaudited_vouchers(kinds, problems);
    check_batch_settlement_totals(kinds, problems);
    check_receipt_payment_rows(kinds, problems);
    check_unaudited_repair_fees(kinds, problems);
    check_lines_have_documents(problems);
    check_settled_amounts(problems);
    check_salary_months(kinds, problems);
    check_stock_value(kinds, problems);
    check_stock_row_values(kinds, problems);
    check_stock_adjustments(problems);
    check_goods_documents_account_for_amounts(kinds, problems);
    check_kept_tables(problems);
    check_named_records_exist(problems);
    check_staff_holdings(problems);

    compare_rows(QStringLiteral("select PJID,KFID,Qty,JJSL from pjkc"),
                 {QStringLiteral("Qty"), QStringLiteral("JJSL")},
                 [](const RecordSet& rs, const QString& column) {
                     return stock_key(kStockTable, rs.text(0), rs.text(1), QString(), column);
                 },
                 expected, problems);
    compare_rows(QStringLiteral("select PJID,KFID,YGID,Qty from ygpjkc"), {QStringLiteral("Qty")},
                 [](const RecordSet& rs, const QString& column) {
                     return stock_key(kStaffStockTable, rs.text(0), rs.text(1), rs.text(2), column);
                 },
                 expected, problems);
    for (const QString& table : {QStringLiteral("khsj"), QStringLiteral("dqpp"), QStringLiteral("ygsj"),
                                QStringLiteral("kfsj")}) {
        if (!g_database.table_has_column(table, QStringLiteral("YE")))
            continue;
        compare_rows(QStringLiteral("select ID,YE from %1").arg(table), {QStringLiteral("YE")},
                     [table](const RecordSet& rs, const QString&) { return balance_key(table, rs.text(0)); },
                     expected, problems);
    }

    // Movements whose row is missing altogether.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        if (!agrees(it.value(), 0))
            problems << QStringLiteral("%1: no row, postings say %2").arg(it.key(), plain_number_text(it.value()));
    problems.sort();
    name_inherited_problems(problems);
    return problems;
}

RunningFigures snapshot_running_figures()
{
    RunningFigures figures;
    QStringList problems;
    auto take = [&](const QString& sql, const QStringList& columns,
                    const std::function<QString(const RecordSet&, const QString&)>& key_of) {
        RecordSet rs;
        if (!query(rs, sql, problems))
            return;
        while (rs.next())
            for (const QString& column : columns)
                figures[key_of(rs, column)] += rs.number(column);
    };
    for (const QString& table : {QStringLiteral("khsj"), QStringLiteral("dqpp"), QStringLiteral("ygsj"),
                                QStringLiteral("kfsj"), QStringLiteral("kjkm")}) {
        if (!g_database.table_has_column(table, QStringLiteral("YE")))
            continue;
        take(QStringLiteral("select ID,YE from %1").arg(table), {QStringLiteral("YE")},
             [table](const RecordSet& rs, const QString&) { return balance_key(table, rs.text(0)); });
    }
    take(QStringLiteral("select PJID,KFID,Qty,Price,Total,JJSL from pjkc"),
         {QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Total"), QStringLiteral("JJSL")},
         [](const RecordSet& rs, const QString& column) {
             return stock_key(kStockTable, rs.text(0), rs.text(1), QString(), column);
         });
    take(QStringLiteral("select PJID,KFID,YGID,Qty,Price from ygpjkc"), {QStringLiteral("Qty"), QStringLiteral("Price")},
         [](const RecordSet& rs, const QString& column) {
             return stock_key(kStaffStockTable, rs.text(0), rs.text(1), rs.text(2), column);
         });
    // A figure that could not be read must not pass as unchanged.
    for (const QString& problem : problems)
        figures[problem] = 1;
    return figures;
}

QStringList compare_running_figures(const RunningFigures& before, const RunningFigures& after)
{
    QStringList differences;
    QStringList keys = before.keys() + after.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString& key : keys) {
        const double was = before.value(key);
        const double is = after.value(key);
        if (!agrees(was, is))
            differences << QStringLiteral("%1: before %2, after %3").arg(key, plain_number_text(was), plain_number_text(is));
    }
    return differences;
}
