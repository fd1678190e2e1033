/*
 * Builds the SQL and reads the rows behind the stock views: the ledger of one part's movement
 * lines, the on-hand list grouped by part, a part's spread over warehouses or staff, the stock
 * held by staff and the movement totals per part. Each reader opens a RecordSet, or a SlicedCount
 * with read_grouped_page for the paged lists, rewrites the raw columns into display columns in
 * title order, and calls show_db_error when a query fails. The price setting kept in the ini file
 * decides both the SQL of the price column and the amount the count sums. For the paged lists the
 * grouping is set on the counter before the page is read, because the page's reading starts the
 * count.
 */
#include "stock/stock_views.h"

#include "app_frame/document_kind.h"
#include "app_frame/money.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"
#include "stock/part_records.h"
#include "storage/database.h"
#include "storage/id_join.h"
#include "storage/ini_file.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

// Process-wide ledger state; none of the functions below read or write it.
QString g_ledger_part_id;
QString g_ledger_stock_table;
QString g_ledger_warehouse_id;
QString g_ledger_staff_id;
int g_ledger_sort_direction = 0;

namespace {

// Quantities up to 1e-7 below zero are treated as zero, so a tiny negative left by floating-point
// sums still counts as an increase or as lent stock.
constexpr double kTolerance = 0.0000001;
const QString kPriceSection = QStringLiteral("库存显示");
const QString kPriceKey = QStringLiteral("价格");

// The MC of every row of the table whose ID is among the IDs, by ID.
QHash<QString, QString> read_names(const QString& table, const QSet<QString>& ids)
{
    QHash<QString, QString> names;
    QStringList pending(ids.begin(), ids.end());
    // Chunks of 500 IDs bound the placeholders of each statement: 1200 IDs make three queries of
    // 500, 500 and 200. A chunk whose query fails is skipped, so its IDs are just absent from the
    // result.
    constexpr int kChunk = 500;
    for (int start = 0; start < pending.size(); start += kChunk) {
        const QStringList chunk = pending.mid(start, kChunk);
        QVariantList params;
        for (const QString& id : chunk)
            params << id;
        QStringList marks;
        marks.fill(QStringLiteral("?"), chunk.size());
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID, MC from ") + table + QStringLiteral(" where ID in (")
                         + marks.join(QLatin1Char(',')) + QLatin1Char(')'),
                     params))
            continue;
        while (rs.next())
            names.insert(rs.text(0), rs.text(1));
    }
    return names;
}

void append_like(QString& condition, const QString& column, const QString& text)
{
    // Empty text adds no condition, so filter fields left empty do not narrow the list.
    if (!text.isEmpty())
        condition += QStringLiteral(" and ") + column + QStringLiteral(" like ") + like_contains(text);
}


QString having_clause(const QString& sum, StockDisplay display)
{
    // Zero and NonZero filter the groups by their summed quantity; All returns an empty string and
    // adds no having clause.
    switch (display) {
    case StockDisplay::Zero: return QStringLiteral(" having ") + sum + QStringLiteral("  = 0");
    case StockDisplay::NonZero: return QStringLiteral(" having ") + sum + QStringLiteral(" <> 0");
    case StockDisplay::All: break;
    }
    return QString();
}

// IDs of the kinds whose lines set the purchase price of stock.
QStringList purchase_kind_ids()
{
    QStringList ids;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from klb where XT='1' and SHWL like '%{往来业务类别:2101%'")))
        return ids;
    QStringList candidates;
    while (rs.next())
        candidates << rs.text(0);
    // The candidate IDs are collected and the set closed before any kind is loaded, so no
    // statement of this set is open while the kinds load.
    rs.close();
    for (const QString& id : candidates)
        if (is_purchase_posting(load_document_kind(id)))
            ids << QString::number(id.toLongLong());
    return ids;
}

// The value of a part's warehouse rows at their cost.
const QString kStockValue = QStringLiteral("total(pjkc.Qty * pjkc.Price)");

bool is_cost_setting(const QString& setting)
{
    // Anything but the four preset keys counts as cost, an empty or unknown setting included.
    return setting != QLatin1String("XSJ") && setting != QLatin1String("WXJ") && setting != QLatin1String("JHJ")
           && setting != QLatin1String("XJHJ");
}

// The SQL of the price column of a grouped stock-list row. At cost it is the
// value of the rows over their quantity (the plain average of their prices when
// the quantities sum to zero).
QString price_expression(const QString& setting)
{
    // Example at cost: rows of 3 at 10 and 1 at 14 give (30 + 14) / 4 = 11; rows of +2 at 10 and
    // -2 at 12 sum to zero and give the average 11.
    const QString cost = QStringLiteral("(case when abs(sum(pjkc.Qty)) > 1e-7 then ") + kStockValue
                         + QStringLiteral(" / sum(pjkc.Qty) else avg(pjkc.Price) end)");
    if (setting == QLatin1String("XSJ") || setting == QLatin1String("WXJ") || setting == QLatin1String("JHJ"))
        return QStringLiteral("pjsj.") + setting;
    // XJHJ takes the part's newest jggl price among the purchase kinds, newest by XJRQ and then by
    // ID, and falls back to cost when the part has no such row; with no purchase kinds at all it
    // is plain cost.
    if (setting == QLatin1String("XJHJ")) {
        const QStringList kinds = purchase_kind_ids();
        if (kinds.isEmpty())
            return cost;
        return QStringLiteral("ifnull((select XJHJ from jggl where jggl.PJID=pjkc.PJID and jggl.KID in (")
               + kinds.join(QLatin1Char(',')) + QStringLiteral(") order by XJRQ desc, ID desc limit 1), ") + cost
               + QLatin1Char(')');
    }
    return cost;
}

} // namespace

QString quantity_text(double value)
{
    // Rounding to six decimals first drops floating-point noise beyond that before the number is
    // written.
    return plain_number_text(round_decimals(value, 6));
}

QString absolute_quantity_text(const QString& stored)
{
    // A whole number of a few digits, as most quantities are stored, is
    // written as its digits: read and written again it comes out the same.
    const qsizetype sign = stored.startsWith(QLatin1Char('-')) ? 1 : 0;
    const qsizetype digits = stored.size() - sign;
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    // Examples: "-12" returns "12" as it stands and "-0" returns "0"; "007" has a leading zero and
    // "1234567890" ten digits, so both are parsed and written by quantity_text.
    if (digits >= 1 && digits <= 9 && (digits == 1 || stored[sign] != QLatin1Char('0'))
        && std::all_of(stored.begin() + sign, stored.end(), digit))
        return sign ? stored.mid(1) : stored;
    return quantity_text(std::fabs(text_to_number(stored)));
}

// --- stock ledger

QString StockLedger::total_text() const
{
    // No number follows the label when no line was counted, rather than a 0.
    return QStringLiteral("合计数量：") + (counted ? quantity_text(total) : QString());
}

StockLedger query_stock_ledger(const StockLedgerQuery& query)
{
    StockLedger ledger;
    // The lines with their kind and the names they usually show, in one
    // statement: a name is joined only where the ID is stored as the record's
    // own ID text, as the look-up by ID would find it.
    QString sql = QStringLiteral(
                      "select m.ID, m.KID, m.RQ, m.SL, m.TDWID, m.TYGID, m.TPPID, k.MC, k.ID, k.SHWL, c.MC, y.MC, p.MC, "
                      "ifnull(m.KCB, '') "
                      "from wxmx m left join klb k on k.ID = m.KID "
                      "left join khsj c on c.ID = m.TDWID and cast(c.ID as text) = m.TDWID "
                      "left join ygsj y on y.ID = m.TYGID and cast(y.ID as text) = m.TYGID "
                      "left join dqpp p on p.ID = m.TPPID and cast(p.ID as text) = m.TPPID "
                      "where m.PJID=? and m.RQ>=? and m.RQ<=? and ifnull(m.ZT,'')<>'待用'");
    QVariantList params{query.part_id, query.from, query.to};
    if (!query.warehouse_id.isEmpty()) {
        sql += QStringLiteral(" and m.KFID=?");
        params << query.warehouse_id;
    }
    if (!query.staff_id.isEmpty()) {
        sql += QStringLiteral(" and m.TYGID=?");
        params << query.staff_id;
    }
    sql += QStringLiteral(" order by m.ID");
    RecordSet rs;
    if (!rs.open(sql, params)) {
        show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据查询出错啦！"));
        ledger.ok = false;
        return ledger;
    }

    struct Kind {
        DocumentKind record;
        bool keeps = false;  // counts new parts' quantity
        bool main = false;
        bool linked = false;
        QString party_table;
        int party_column = -1;  // 4 TDWID, 5 TYGID, 6 TPPID
    };
    QHash<QString, Kind> kinds;
    // Kinds are cached by ID. A new kind is built from the klb columns 7 to 9 of the row the set
    // is on, or loaded by ID when the join found no klb row, so it is called only while rs is on a
    // line of that kind. The returned reference points into the hash and is used before the next
    // call, since a later insert may move entries.
    const auto kind_of = [&](const QString& id) -> const Kind& {
        auto it = kinds.find(id);
        if (it != kinds.end())
            return *it;
        Kind k;
        k.record = rs.text(8).isEmpty() ? load_document_kind(id)
                                        : document_kind_from_row(rs.text(7), rs.text(8), rs.text(9));
        const QString& settings = kind_settings(k.record);
        k.main = main_stock_table(k.record) == query.stock_table;
        k.linked = linked_stock_table(k.record) == query.stock_table;
        k.keeps = counts_quantity(k.record) && !settings.contains(QStringLiteral("{旧件:真"));
        k.party_table = party_table_for_kind(k.record);
        // party_column indexes the select list: kind 1 or {往来单位:1} reads TDWID, {往来单位:3} reads
        // TYGID, {往来单位:2} reads TPPID; a kind with none of these has no party ID.
        if (id == QLatin1String("1") || settings.contains(QStringLiteral("{往来单位:1}")))
            k.party_column = 4;
        else if (settings.contains(QStringLiteral("{往来单位:3}")))
            k.party_column = 5;
        else if (settings.contains(QStringLiteral("{往来单位:2}")))
            k.party_column = 6;
        return *kinds.insert(id, k);
    };

    // Rows first, with their joined names; any other name in one query per table.
    struct Pending {
        QString party_table, party_id, staff_id;
        std::optional<QString> party_name, staff_name;  // known from the joins
    };
    QList<Pending> pending;
    QHash<QString, QSet<QString>> wanted;  // table -> IDs
    while (rs.next()) {
        const QString kind_id = rs.text(1);
        const Kind& kind = kind_of(kind_id);
        // A line that left another table than its kind's names it (a part taken
        // from a staff member's holding).
        const QString moved = rs.text(13);
        // A KCB that names a stock table decides the side instead of the kind: the line is on the
        // main side only if it names the queried table; any other KCB falls back to the kind.
        const bool main = is_stock_table(moved) ? moved == query.stock_table : kind.main;
        // Lines on neither side of this table, or whose kind does not count quantity, get no
        // ledger row and no pending entry.
        if (!((main || kind.linked) && kind.keeps))
            continue;
        Pending p;
        p.party_table = kind.party_table;
        if (kind.party_column > 0)
            p.party_id = rs.text(kind.party_column);
        if (kind_id == QLatin1String("1"))
            p.staff_id = rs.text(5);
        // The columns joined above: TDWID in khsj, TYGID in ygsj, TPPID in dqpp.
        static const QStringList joined_tables{QStringLiteral("khsj"), QStringLiteral("ygsj"), QStringLiteral("dqpp")};
        // The joined name is used only when the kind's party table is the table joined for that
        // column; party_column + 6 picks its name: 4 gives 10 (c.MC), 5 gives 11 (y.MC), 6 gives
        // 12 (p.MC). Any other party is looked up later with one read_names per table.
        if (kind.party_column > 0 && p.party_table == joined_tables.value(kind.party_column - 4))
            p.party_name = rs.text(kind.party_column + 6);
        if (!p.staff_id.isEmpty())
            p.staff_name = rs.text(11);
        if (!p.party_name && !p.party_table.isEmpty() && !p.party_id.isEmpty())
            wanted[p.party_table].insert(p.party_id);

        StockLedgerRow row;
        const double q = rs.number(3);
        const QString quantity = quantity_text(std::fabs(q));
        const QString& name = kind.record[0];
        // A main line records its own direction and a linked line the opposite one; a line that is
        // both records both, so q = 5 adds an increase of 5 and a decrease of 5 and leaves the
        // total unchanged.
        const bool up = q >= -kTolerance;
        const auto add = [&](bool increase) {
            if (increase) {
                row.increase_kind = name;
                row.increase_quantity = quantity;
                ledger.total += std::fabs(q);
            } else {
                row.decrease_kind = name;
                row.decrease_quantity = quantity;
                ledger.total -= std::fabs(q);
            }
        };
        if (main)
            add(up);
        if (kind.linked)
            add(!up);
        row.date = rs.text(2).left(10);
        row.key = rs.text(0) + QLatin1Char('|') + kind_id;
        ledger.rows << row;
        // pending stays parallel to ledger.rows, index for index, for the name pass below.
        pending << p;
        ledger.counted = true;
    }
    rs.close();

    QHash<QString, QHash<QString, QString>> names;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        names.insert(it.key(), read_names(it.key(), it.value()));
    for (qsizetype i = 0; i < ledger.rows.size(); ++i) {
        const Pending& p = pending[i];
        const QString party = p.party_name         ? *p.party_name
                              : p.party_table.isEmpty() ? QString()
                                                        : names.value(p.party_table).value(p.party_id);
        // Kind-1 lines show the staff member with the party in brackets, as staff(party); all
        // others show the party alone, empty when the kind has no party table.
        ledger.rows[i].name = p.staff_id.isEmpty() ? party : *p.staff_name + QLatin1Char('(') + party + QLatin1Char(')');
    }
    return ledger;
}

QString stock_ledger_header(const StockLedgerQuery& query)
{
    // The end bound loses its last five characters in the header.
    QString text = QStringLiteral("查询日期：") + query.from + QStringLiteral("至") + query.to.left(query.to.size() - 5);
    const QString gap = QStringLiteral("           ");
    if (!query.staff_id.isEmpty())
        text += gap + QStringLiteral("员  工：") + read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"),
                                                                    query.staff_id);
    if (!query.warehouse_id.isEmpty())
        text += gap + QStringLiteral("仓  库：") + read_field_by_key(QStringLiteral("kfsj"), QStringLiteral("MC"),
                                                                    query.warehouse_id);
    return text;
}

// --- stock on hand

QString stock_list_condition(const StockListFilter& filter)
{
    // Starting at 1=1 lets every filter append " and ..." without checking whether it is the
    // first.
    QString condition = QStringLiteral("1=1");
    append_like(condition, QStringLiteral("pjsj.MC"), filter.name.trimmed());
    append_like(condition, QStringLiteral("pjsj.XH"), filter.model.trimmed());
    append_like(condition, QStringLiteral("pjsj.BH"), filter.number.trimmed());
    append_like(condition, QStringLiteral("pjsj.PJCB"), filter.maker_code.trimmed());
    // The category filter applies only when the code reads as a number above 0; an empty, "0" or
    // non-numeric code adds nothing.
    if (text_to_number(filter.category_code) > 0)
        append_like(condition, QStringLiteral("pjsj.LBBM"), part_category_key(filter.category_code));
    if (!filter.part_class.isEmpty())
        condition += QStringLiteral(" and pjsj.PJFL = ") + sql_text(filter.part_class);
    // The text filters go into the SQL through sql_text rather than as bound parameters.
    if (!filter.warehouse_id.isEmpty())
        condition += QStringLiteral(" and pjkc.KFID = ") + sql_text(filter.warehouse_id);
    return condition;
}

QString stock_list_having(StockDisplay display)
{
    return having_clause(QStringLiteral("sum(pjkc.qty)"), display);
}

QString stock_price_setting()
{
    return read_ini(g_config_path, kPriceSection, kPriceKey);
}

void set_stock_price_setting(const QString& value)
{
    write_ini(g_config_path, kPriceSection, kPriceKey, value);
}

QStringList stock_list_titles()
{
    // Fourteen titles matching the columns read_stock_list_page writes; the untitled last column
    // holds the part ID that current_row_id reads.
    return {QStringLiteral("厂家"),     QStringLiteral("类别"),     QStringLiteral("配件编号"), QStringLiteral("厂家编号"),
            QStringLiteral("配件名称"), QStringLiteral("型号"),     QStringLiteral("规格"),     QStringLiteral("单位"),
            QStringLiteral("新件数量"), QStringLiteral("旧件数量"), QStringLiteral("借出数量"), QStringLiteral("借入数量"),
            QStringLiteral("单价"),     QString()};
}

QList<int> stock_list_widths()
{
    // The widths follow the titles one for one, with 0 for 旧件数量, 借出数量, 借入数量 and the ID column.
    return {60, 70, 90, 90, 120, 90, 80, 40, 70, 0, 0, 0, 70, 0};
}

namespace {

// The stock rows are read through the index that holds every column the list
// reads of them: the count and the page then never read the rows themselves
// (left to itself SQLite takes the narrower part index and reads each row).
const QString kStockListJoin = QStringLiteral("pjkc INDEXED BY pjkc_PJID_KFID_Qty_Price_JJSL INNER JOIN pjsj on ")
                               + id_join(QStringLiteral("pjkc.pjid"), QStringLiteral("pjsj.id"));

QString stock_list_from(const QString& condition, const QString& having)
{
    return QStringLiteral(" from ") + kStockListJoin + QStringLiteral(" where ") + condition
           + QStringLiteral(" group by pjkc.pjid") + having;
}

// At cost the amount is the rows' own value; at a preset price, price x quantity.
QString stock_amount(const QString& price_setting)
{
    // Example at 预设销售价: a summed quantity of 4 with pjsj.XSJ at 25 gives an amount of 100.
    return is_cost_setting(price_setting) ? kStockValue
                                          : QStringLiteral("sum(pjkc.Qty) * ") + price_expression(price_setting);
}

// The stock list's count groups the stock rows by part, with their quantity and amount.
void group_stock_list_count(SlicedCount& count, const QString& having, const QString& price_setting)
{
    // The sums come back in this order, value 0 the quantity and value 1 the amount, as
    // query_stock_list reads them.
    count.set_grouping({kStockListJoin, QStringLiteral("PJID"), having,
                        {QStringLiteral("sum(pjkc.Qty)"), stock_amount(price_setting)}});
}

} // namespace

bool start_stock_list_count(SlicedCount& count, const QString& condition, const QString& having,
                            const QString& price_setting)
{
    group_stock_list_count(count, having, price_setting);
    return count.start(QStringLiteral("pjkc"), QStringLiteral("where ") + condition);
}

SlicedPage read_stock_list_page(SlicedCount& count, const QString& condition, const QString& having,
                                const QString& warehouse_id, const QString& price_setting, int offset, int page_size,
                                qint64 spent)
{
    const QString price = price_expression(price_setting);
    // The staff subquery sums each part's holdings by staff, limited to the list's warehouse when
    // one is set; that warehouse is the only bound parameter ahead of the limit values.
    QString staff = QStringLiteral("(select sum(ygpjkc.Qty) from ygpjkc where ygpjkc.PJID = pjkc.PJID");
    QVariantList params;
    if (!warehouse_id.isEmpty()) {
        staff += QStringLiteral(" and ygpjkc.KFID=?");
        params << warehouse_id;
    }
    staff += QLatin1Char(')');
    // Raw columns: 0 new quantity, 1 JJSL, 2 PJID, 3 price, 4 maker name, 5 PJFL, 6 BH, 7 PJCB, 8
    // MC, 9 XH, 10 GG, 11 JLDW, 12 staff sum.
    const QString head = QStringLiteral("select sum(pjkc.Qty) as xjjs, sum(pjkc.JJSL) as jjsl, pjkc.PJID, ") + price
                         + QStringLiteral(" as price, (select MC from dqpp where dqpp.ID = pjsj.PPID), pjsj.PJFL, "
                                          "pjsj.BH, pjsj.PJCB, pjsj.MC, pjsj.XH, pjsj.GG, pjsj.JLDW, ")
                         + staff + QStringLiteral(" from ") + kStockListJoin + QStringLiteral(" where (") + condition
                         + QLatin1Char(')');
    // Started by the page's reading, so that its first slice counts the turn so far.
    group_stock_list_count(count, having, price_setting);
    SlicedPage page = read_grouped_page(g_database, count, QStringLiteral("pjkc"), QStringLiteral("where ") + condition,
                                        head, QStringLiteral(" group by pjkc.pjid") + having + QStringLiteral(" limit ?,?"),
                                        params, std::max(offset, 0), std::max(page_size, 1), spent);
    // Each row is rewritten in title order. A staff sum of zero or more goes under 借出数量 as read, a
    // negative one under 借入数量 without its sign (-3 gives "3"), and a part no staff member holds
    // leaves both empty. The price is written as money and the part ID moves last.
    for (QStringList& row : page.rows) {
        QString lent, borrowed;
        if (!row[12].isEmpty()) {
            const double held = text_to_number(row[12]);
            if (held >= -kTolerance)
                lent = row[12];
            else
                borrowed = quantity_text(-held);
        }
        row = QStringList{row[4], row[5],  row[6],  row[7], row[8], row[9], row[10], row[11], row[0], row[1],
                          lent,   borrowed, money_text(text_to_number(row[3])), row[2]};
    }
    return page;
}

StockListPage query_stock_list(const QString& condition, const QString& having, const QString& warehouse_id,
                               const QString& price_setting, int offset, int page_size)
{
    // The page first (it starts the count), then what is left of the count.
    SlicedCount totals(g_database);
    StockListPage page;
    const auto read_page = [&] {
        return read_stock_list_page(totals, condition, having, warehouse_id, price_setting, offset, page_size, 0);
    };
    // A page that reports waiting is read again once the count has run to its end; the count must
    // finish in every case, or the whole call fails.
    SlicedPage read = read_page();
    if (read.ok && read.waiting && totals.read_to_end())
        read = read_page();
    if (!read.ok || !totals.read_to_end()) {
        show_db_error(QStringLiteral("pjkc"), QStringLiteral("数据查询出错啦！"));
        page.ok = false;
        return page;
    }
    page.rows = std::move(read.rows);
    // The count is narrowed to int for the page.
    page.count = static_cast<int>(totals.count());
    page.total_quantity = totals.sums().value(0);
    page.total_amount = totals.sums().value(1);
    return page;
}

QList<StockSpreadRow> query_stock_spread(const QString& stock_table, const QString& part_id, bool* ok)
{
    const bool staff = stock_table == QLatin1String("ygpjkc");
    // The amount is each row's quantity at its own cost: a staff member may hold
    // the part at several costs (borrowed from several warehouses).
    const QString sql = staff ? QStringLiteral("select sum(y.Qty), total(y.Qty*y.Price), s.MC from ygpjkc y INNER JOIN "
                                               "ygsj s on y.YGID = s.ID where y.PJID=? group by y.YGID")
                              : QStringLiteral("select sum(p.Qty), total(p.Qty*p.Price), k.MC from pjkc p INNER JOIN "
                                               "kfsj k on p.KFID = k.ID where p.PJID=? group by p.KFID");
    QList<StockSpreadRow> rows;
    RecordSet rs;
    // ok, when given, tells only whether the statement opened, so an empty list with ok true means
    // the part has no stock rows. The inner joins leave out holders with no name record.
    const bool opened = rs.open(sql, {part_id});
    if (ok)
        *ok = opened;
    if (!opened)
        return rows;
    while (rs.next())
        rows << StockSpreadRow{rs.text(2), rs.text(0), quantity_text(rs.number(1))};
    return rows;
}

// --- stock held by staff

QStringList staff_stock_titles()
{
    // Nine titles matching the columns read_staff_stock_page writes; the untitled last column
    // holds the part ID.
    return {QStringLiteral("配件编号"), QStringLiteral("厂家编号"), QStringLiteral("配件名称"),
            QStringLiteral("型号"),     QStringLiteral("规格"),     QStringLiteral("单位"),
            QStringLiteral("未还数量"), QStringLiteral("借还员工"), QString()};
}

StaffStockPage read_staff_stock_page(SlicedCount& counter, const StaffStockFilter& filter, int offset, int count,
                                     qint64 spent)
{
    QString where = QStringLiteral("1=1");
    append_like(where, QStringLiteral("pjsj.MC"), filter.name.trimmed());
    append_like(where, QStringLiteral("pjsj.XH"), filter.model.trimmed());
    const QString code = filter.code.trimmed();
    // The code filter matches either the part number or the maker code.
    if (!code.isEmpty())
        where += QStringLiteral(" and ") + any_column_contains({QStringLiteral("pjsj.BH"), QStringLiteral("pjsj.PJCB")},
                                                               code);
    if (!filter.staff_id.isEmpty())
        where += QStringLiteral(" and ygpjkc.YGID=") + sql_text(filter.staff_id);
    // The slices run along the staff members' index when the rows are a
    // staff member's each, else along the parts': a group is never split.
    const QString from = QStringLiteral("ygpjkc INNER JOIN pjsj on ")
                         + id_join(QStringLiteral("ygpjkc.pjid"), QStringLiteral("pjsj.id"));
    const QString having = having_clause(QStringLiteral("sum(ygpjkc.qty)"), filter.display);
    // Grouped by staff, each row is one part held by one staff member; otherwise each row is one
    // part summed over all staff.
    const QString key = filter.group_by_staff ? QStringLiteral("YGID") : QStringLiteral("PJID");
    const QString by = filter.group_by_staff ? QStringLiteral(", ygpjkc.PJID") : QString();
    counter.set_grouping({from, key, having, {}, by});
    SlicedPage read = read_grouped_page(
        g_database, counter, QStringLiteral("ygpjkc"), QStringLiteral("where ") + where,
        QStringLiteral("select sum(ygpjkc.Qty) as sl, ygpjkc.PJID, ygpjkc.YGID, pjsj.BH, pjsj.PJCB, pjsj.MC, "
                       "pjsj.XH, pjsj.GG, pjsj.JLDW, (select MC from ygsj where ygsj.ID = ygpjkc.YGID) from ")
            + from + QStringLiteral(" where (") + where + QLatin1Char(')'),
        QStringLiteral(" group by ygpjkc.") + key + by + having + QStringLiteral(" order by ygpjkc.") + key + by
            + QStringLiteral(" limit ?,?"),
        {}, std::max(offset, 0), std::max(count, 1), spent);
    StaffStockPage page;
    // Taken, not copied: the rows rewritten below are then the page's alone.
    static_cast<SlicedPage&>(page) = std::move(read);
    if (!page.ok) {
        show_db_error(QString(), QString());
        return page;
    }
    for (QStringList& r : page.rows) {
        // staff_ids stays parallel to the rows: each row's YGID when grouped by staff, else the
        // filter's staff ID, which may be empty.
        page.staff_ids << (filter.group_by_staff ? r[2] : filter.staff_id);
        // Raw columns 0 quantity, 1 PJID, 2 YGID, 3 to 8 the part's fields and 9 the staff name
        // become BH, PJCB, MC, XH, GG, JLDW, quantity, staff name and PJID.
        r = QStringList{r[3], r[4], r[5], r[6], r[7], r[8], r[0], r[9], r[1]};
    }
    return page;
}

StaffStockPage query_staff_stock(const StaffStockFilter& filter, int offset, int count)
{
    return read_page_counted(
        g_database, [&](SlicedCount& counter) { return read_staff_stock_page(counter, filter, offset, count, 0); },
        [] { show_db_error(QString(), QString()); });
}

// --- movement totals

QList<PartMovement> query_part_movements(const QString& from, const QString& to, const QString& part_id,
                                         const QString& kind_id, bool* ok)
{
    QString sql = QStringLiteral("select m.PJID, m.SL, m.DJ, p.ID, p.BH, p.MC, p.XH, p.JLDW from wxmx m left join "
                                 "pjsj p on p.ID = m.PJID where m.RQ>=? and m.RQ<=? and ifnull(m.ZT,'')<>'待用'");
    QVariantList params{from, to};
    // The part and the kind narrow the lines only when is_record_id accepts them; otherwise every
    // part or kind within the dates is read.
    if (is_record_id(part_id)) {
        sql += QStringLiteral(" and m.PJID = ?");
        params << part_id;
    }
    if (is_record_id(kind_id)) {
        sql += QStringLiteral(" and m.KID = ?");
        params << kind_id;
    }
    sql += QStringLiteral(" ORDER BY m.ID");
    QList<PartMovement> parts;
    RecordSet rs;
    const bool opened = rs.open(sql, params);
    if (ok)
        *ok = opened;
    if (!opened)
        return parts;
    // index maps each PJID to its place in parts, so the parts keep the order of their first line
    // by m.ID. Quantities add up while the price is overwritten by every line and ends as the last
    // line's DJ: 2 at 5 then 3 at 6 give quantity 5 and price 6.
    QHash<QString, qsizetype> index;
    while (rs.next()) {
        const QString part = rs.text(0);
        auto it = index.find(part);
        if (it == index.end()) {
            PartMovement m;
            // These fields come from the pjsj join and stay empty when no pjsj row matches the
            // line's part.
            m.part_id = rs.text(3);
            m.number = rs.text(4);
            m.name = rs.text(5);
            m.model = rs.text(6);
            m.unit = rs.text(7);
            it = index.insert(part, parts.size());
            parts << m;
        }
        PartMovement& m = parts[*it];
        m.quantity += rs.number(1);
        m.price = rs.number(2);
    }
    return parts;
}

QString movement_kind_condition()
{
    // The condition ends with its own order by PX, so it has to close the statement it is appended
    // to.
    return QStringLiteral("XT ='1' and XS='真' and (SHWL like '%{往来业务类别:1%' or SHWL like "
                          "'%{往来业务类别:2%')order by PX");
}
