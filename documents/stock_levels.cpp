#include "documents/stock_levels.h"

#include "app_frame/datetime.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/ledger.h"
#include "documents/posting_rules.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const QString kQueryFailed = QStringLiteral("数据查询出错啦！");
const QString kUpdateFailed = QStringLiteral("数据更新出错啦！");

// The column/value pairs that pick the stock row of a key: PJID and KFID, and
// YGID for the staff table.
FieldValues key_values(const QString& table, const StockRowKey& key)
{
    FieldValues values{{QStringLiteral("PJID"), key.part_id}, {QStringLiteral("KFID"), key.warehouse_id}};
    if (table == kStaffStockTable)
        values.append({QStringLiteral("YGID"), key.staff_id});
    return values;
}

// " where A=? and B=?" with its parameters appended to params.
QString key_condition(const FieldValues& values, QVariantList& params)
{
    QStringList tests;
    for (const auto& [column, value] : values) {
        tests << column + QStringLiteral("=?");
        params << value;
    }
    return QStringLiteral(" where ") + tests.join(QStringLiteral(" and "));
}

// A stock row as a posting finds it: no row reads as quantity and value 0.
struct StockRow {
    bool exists = false;
    double quantity = 0;
    double price = 0;
};

bool refuse_table(const QString& table)
{
    g_database.set_error(QStringLiteral("no stock table: ") + table);
    return show_db_error(table, kQueryFailed);
}

bool read_stock_row(const QString& table, const FieldValues& key, const QString& quantity_column, StockRow& row)
{
    QVariantList params;
    const QString where = key_condition(key, params);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select %1,Price from %2").arg(quantity_column, table) + where
                     + QStringLiteral(" limit 1"),
                 params))
        return show_db_error(table, kQueryFailed);
    row = {};
    if (rs.next()) {
        row.exists = true;
        row.quantity = rs.number(0);
        row.price = rs.number(1);
    }
    return true;
}

// Writes the row's quantity (two decimals), its price (value / quantity, 0
// for a row that holds nothing) and its total (two decimals), inserting it
// with its key when it does not exist yet.
bool write_stock_row(const QString& table, const FieldValues& key, bool exists, const StockPosition& row)
{
    const QString quantity_text = two_decimal_text(row.quantity);
    const std::optional<double> price = stock_price(row);
    const QString price_text = plain_number_text(price ? *price : 0);
    const QString total_text = money_text(row.value);
    if (!exists) {
        FieldValues values = key;
        values.append({QStringLiteral("Qty"), quantity_text});
        values.append({QStringLiteral("Price"), price_text});
        values.append({QStringLiteral("Total"), total_text});
        return save_record(table, values, QString());
    }
    QVariantList params{quantity_text, price_text, total_text};
    const QString sql = QStringLiteral("update %1 set Qty=?,Price=?,Total=?").arg(table) + key_condition(key, params);
    if (!g_database.execute(sql, params))
        return show_db_error(table, kUpdateFailed);
    return true;
}

// Old parts are counted apart from the new ones and carry no cost: their
// movement changes JJSL alone, and the row's price and value (the new parts'
// quantity x price) stay as they were. A row made by an old part has no new
// parts (Qty 0) and no value yet.
bool move_old_parts(const QString& table, const FieldValues& key, double quantity)
{
    StockRow old;
    if (!read_stock_row(table, key, QStringLiteral("JJSL"), old))
        return false;
    const QString count = two_decimal_text(old.quantity + quantity);
    if (!old.exists) {
        FieldValues values = key;
        values.append({QStringLiteral("Qty"), two_decimal_text(0)});
        values.append({QStringLiteral("JJSL"), count});
        values.append({QStringLiteral("Price"), QStringLiteral("0")});
        values.append({QStringLiteral("Total"), money_text(0)});
        return save_record(table, values, QString());
    }
    QVariantList params{count};
    if (!g_database.execute(QStringLiteral("update %1 set JJSL=?").arg(table) + key_condition(key, params), params))
        return show_db_error(table, kUpdateFailed);
    return true;
}

// The part's purchase price: what goods leaving or entering a row that holds
// nothing are worth.
bool purchase_price(const QString& part_id, double& price)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select JHJ from pjsj where ID=? limit 1"), {part_id}))
        return show_db_error(QStringLiteral("pjsj"), kQueryFailed);
    price = rs.next() ? rs.number(0) : 0;
    return true;
}

QString document_prefix(const QString& document_id)
{
    return g_database.path() + QLatin1Char('|') + document_id;
}

// What a save removed of a document's lines and has not reversed yet, what its
// reversals could not keep, and the holding rows it moved: per database and
// document, until the save finishes. Forgotten whenever a database is opened
// or closed. The cache belongs to the listener it gives the connection, so it
// lives as long as the connection does: a program that ends with the database
// still open closes it after every static of this file is gone, and its
// listener must still find the cache there.
struct MovedHolding {
    int row = 0;
    StockRowKey key;
};
struct SaveInProgress {
    QList<StoredLine> removed;
    double residue = 0;
    QList<MovedHolding> holdings;
};

QHash<QString, SaveInProgress>& saves_in_progress()
{
    static QHash<QString, SaveInProgress>* const saves = [] {
        auto owned = std::make_shared<QHash<QString, SaveInProgress>>();
        g_database.add_state_listener([owned](bool) { owned->clear(); });
        return owned.get();
    }();
    return *saves;
}

bool is_pending(const QString& state)
{
    return state == QString::fromUtf16(kPendingLineState);
}

// The holding row of a key: the staff member's row of the warehouse the line
// stored (YGKFID), else of its own.
StockRowKey holding_key(const StoredLine& line)
{
    return {line.part_id, line.holding_warehouse_id.isEmpty() ? line.warehouse_id : line.holding_warehouse_id,
            line.staff_id};
}

// Gives back what one stored line put into its rows: each row moves the other
// way by the value the line moved there (the line's quantity x its cost, less
// what the row could not keep for a row that received goods). What a row
// cannot keep of that adds to residue; holding rows the reversal lowers are
// noted in holdings.
bool reverse_line(const StoredLine& line, const DocumentKind& kind, double& residue, QList<MovedHolding>& holdings)
{
    if (!counts_quantity(kind) || is_pending(line.state) || std::fabs(line.quantity) <= kStockQuantityEpsilon)
        return true;
    const StockRowKey key{line.part_id, line.warehouse_id, line.staff_id};
    const QString main_table = line_main_table(kind, line.table);
    const QString linked_table = linked_stock_table(kind);
    const auto row_key = [&](const QString& table) { return table == kStaffStockTable ? holding_key(line) : key; };
    const auto move_back = [&](const QString& table, double quantity, double cost) {
        StockValuation moved;
        if (!move_stock(table, row_key(table), kind, quantity, cost, moved))
            return false;
        residue += moved.unkept;
        if (table == kStaffStockTable && quantity < 0 && !is_old_part_kind(kind))
            holdings << MovedHolding{line.row, row_key(table)};
        return true;
    };
    const double quantity = line.quantity;
    const bool two_rows = is_stock_table(main_table) && is_stock_table(linked_table);
    if (!two_rows) {
        // The value the line put into its row: quantity x cost, less what the
        // row could not keep.
        const double put_in = quantity * line.cost - line.unkept;
        return !is_stock_table(main_table) || move_back(main_table, -quantity, put_in / quantity);
    }
    // Goods moved from one row into the other: the receiving row gives back
    // what it took in, the issuing row takes the goods back at their cost.
    const double pieces = std::fabs(quantity);
    const QString& receiving = quantity > 0 ? main_table : linked_table;
    const QString& issuing = quantity > 0 ? linked_table : main_table;
    return move_back(receiving, -pieces, (pieces * line.cost - line.unkept) / pieces)
           && move_back(issuing, pieces, line.cost);
}

bool reverse_lines(const QList<StoredLine>& lines, double& residue, QList<MovedHolding>& holdings)
{
    QHash<QString, DocumentKind> kinds;
    for (const StoredLine& line : lines) {
        auto it = kinds.find(line.kind_id);
        if (it == kinds.end())
            it = kinds.insert(line.kind_id, load_document_kind(line.kind_id));
        if (!reverse_line(line, *it, residue, holdings))
            return false;
        // Keep the window painted during long deletions; no user input may come in
        // while the caller's transaction is open.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}

bool holding_suffices(const MovedHolding& holding)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select Qty from ygpjkc where PJID=? and KFID=? and YGID=? limit 1"),
                 {holding.key.part_id, holding.key.warehouse_id, holding.key.staff_id}))
        return show_db_error(kStaffStockTable, kQueryFailed);
    if ((rs.next() ? rs.number(0) : 0) >= -kStockQuantityEpsilon)
        return true;
    return refuse_holding(holding.row, {});
}

bool holdings_suffice(const QList<MovedHolding>& holdings)
{
    return std::all_of(holdings.begin(), holdings.end(), holding_suffices);
}

// Books what stock rows could not keep on the stock-value account and on
// 成本调整 alike, with the document's kind, warehouse and parties: as the
// document's own rows on its date, or, for what no stored line of it can
// carry (a document without moving lines, or deleted), apart: no document,
// dated today, with a note naming it.
bool book_adjustment_rows(const QString& document_id, double unkept, bool apart)
{
    if (is_zero(round_money(unkept)))
        return true;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KID,BH,KFID,DWID,YGID,RQ from wxsj where ID=? limit 1"), {document_id}))
        return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
    rs.next();
    const DocumentKind kind = load_document_kind(rs.text(0), 0);
    QString subject;
    if (!chart_subject(kCostAdjustmentSubject, subject))
        return false;
    const QString note = apart ? kDeletedStockAdjustmentNote + QStringLiteral("：") + kind[0] + rs.text(1)
                               : kStockAdjustmentNote;
    const QString date = apart ? date_to_text(g_business_date, 0) : rs.text(5);
    for (const QString& account : {fixed_account_id(FixedAccount::StockValue), subject})
        if (!add_ledger_row(kind, apart ? QString() : document_id, date, rs.text(3), rs.text(4), account, rs.text(2),
                            money_text(-unkept), note))
            return false;
    return true;
}

} // namespace

bool is_stock_table(const QString& table)
{
    return table == kStockTable || table == kStaffStockTable;
}

bool carries_cost(const DocumentKind& kind)
{
    const bool stock_to_stock = is_stock_table(main_stock_table(kind)) && is_stock_table(linked_stock_table(kind));
    return counts_quantity(kind) && (stock_to_stock || is_warehouse_transfer(kind));
}

bool move_stock(const QString& table, const StockRowKey& key, const DocumentKind& kind, double quantity,
                std::optional<double> cost, StockValuation& result)
{
    result = {};
    if (!is_stock_table(table))
        return refuse_table(table);
    const FieldValues values = key_values(table, key);
    if (is_old_part_kind(kind))
        return move_old_parts(table, values, quantity);
    StockRow old;
    if (!read_stock_row(table, values, QStringLiteral("Qty"), old))
        return false;
    StockMovement movement{quantity, cost, 0};
    if (std::fabs(old.quantity) <= kStockQuantityEpsilon && !cost && !purchase_price(key.part_id, movement.empty_row_price))
        return false;
    result = value_stock_movement({old.quantity, old.quantity * old.price}, movement);
    return write_stock_row(table, values, old.exists, result.row);
}

bool sold_goods_cost(const DocumentKind& kind, const QString& part_id, const QString& link_id,
                     const QString& link_number, std::optional<double>& cost)
{
    cost.reset();
    if (!is_sales_return(kind) || (!is_record_id(link_id) && link_number.trimmed().isEmpty()))
        return true;
    // The sale the return names (by its record, or by the number typed for it):
    // the goods come back at the cost its line of the part left at.
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,KID from wxsj where (ID=? or (BH=? and BH<>'')) order by ID"),
                 {link_id, link_number.trimmed()}))
        return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
    QString sale;
    while (sale.isEmpty() && rs.next()) {
        const DocumentKind sale_kind = load_document_kind(rs.text(1));
        if (stock_direction(sale_kind) == kDirectionOut && has_business_category(sale_kind, QStringLiteral("2102")))
            sale = rs.text(0);
    }
    rs.close();
    if (sale.isEmpty())
        return true;
    if (!rs.open(QStringLiteral("select CBDJ from wxmx where DJID=? and PJID=? and ifnull(ZT,'')<>? and CBDJ is not null "
                                "and CBDJ<>'' order by ID limit 1"),
                 {sale, part_id, QString::fromUtf16(kPendingLineState)}))
        return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
    if (rs.next() && !is_zero(rs.number(0)))
        cost = rs.number(0);
    return true;
}

HoldingPick pick_holding_row(const QList<HeldRow>& rows, const QString& warehouse_id, double quantity)
{
    HoldingPick pick;
    const auto holds = [&](const HeldRow& row) { return row.quantity - quantity >= -kStockQuantityEpsilon; };
    double together = 0;
    for (const HeldRow& row : rows) {
        together += std::max(row.quantity, 0.0);
        if (row.warehouse_id == warehouse_id && holds(row))
            pick.warehouse_id = row.warehouse_id;
    }
    if (pick.warehouse_id.isEmpty()) {
        const auto other = std::find_if(rows.begin(), rows.end(), holds);
        if (other != rows.end())
            pick.warehouse_id = other->warehouse_id;
    }
    pick.several = pick.warehouse_id.isEmpty() && together - quantity >= -kStockQuantityEpsilon;
    return pick;
}

bool read_held_rows(const QString& part_id, const QString& staff_id, QList<HeldRow>& rows)
{
    rows.clear();
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KFID,Qty from ygpjkc where PJID=? and YGID=? order by ID"), {part_id, staff_id}))
        return show_db_error(kStaffStockTable, kQueryFailed);
    while (rs.next())
        rows << HeldRow{rs.text(0), rs.number(1)};
    return true;
}

bool refuse_holding(int row, const HoldingPick& pick)
{
    show_message(QStringLiteral("第") + QString::number(row)
                 + (pick.several ? QStringLiteral("行：员工持有的此配件分在几个仓库，请按仓库分行填写！")
                                 : QStringLiteral("行：员工持有数量不足！")));
    return false;
}

LinePairing pair_stored_lines(const QList<StoredLine>& stored, const QList<LineKey>& fresh,
                              const std::function<bool(const QString& kind_id)>& prices_count,
                              const std::function<bool(const QString& kind_id)>& moves_difference)
{
    LinePairing pairing;
    QList<bool> taken(stored.size(), false);
    // exact: the same quantity; else the same sign and a line that moved its kind's own row.
    const auto pairs_with = [&](const StoredLine& line, const LineKey& key, bool exact) {
        if (is_pending(line.state) || line.kind_id != key.kind_id || line.part_id != key.part_id
            || line.warehouse_id != key.warehouse_id || line.staff_id != key.staff_id
            || (line.state == QLatin1String("DB")) != key.second_set || line.old_part != key.old_part)
            return false;
        if (prices_count && prices_count(key.kind_id)
            && std::fabs(text_to_number(line.price) - text_to_number(key.price)) > 1e-9)
            return false;
        const bool same = std::fabs(line.quantity - key.quantity) <= kStockQuantityEpsilon;
        if (exact)
            return same;
        return !same && line.quantity * key.quantity > 0 && line.table.isEmpty() && moves_difference
               && moves_difference(key.kind_id);
    };
    for (const bool exact : {true, false}) {
        for (qsizetype k = 0; k < fresh.size(); ++k) {
            if (exact) {
                pairing.stored << -1;
                pairing.changed << false;
            } else if (pairing.stored[k] >= 0) {
                continue;
            }
            for (qsizetype i = 0; i < stored.size(); ++i)
                if (!taken[i] && pairs_with(stored[i], fresh[k], exact)) {
                    taken[i] = true;
                    pairing.stored[k] = static_cast<int>(i);
                    pairing.changed[k] = !exact;
                    break;
                }
        }
    }
    return pairing;
}

bool read_stored_lines(const QString& document_id, QList<StoredLine>& lines, const QString& spared_state)
{
    lines.clear();
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,KID,PJID,KFID,TYGID,ifnull(ZT,''),ifnull(KCB,''),ifnull(YGKFID,''),DJ,"
                                "ifnull(JJRK,''),SL,CBDJ,CBTZ from wxmx where DJID=? order by ID"),
                 {document_id}))
        return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
    int row = 0;
    while (rs.next()) {
        StoredLine line{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5),
                        rs.text(6), rs.text(7), rs.text(8), rs.text(9)};
        if (line.state != QLatin1String("DB"))
            ++row;
        if (!spared_state.isEmpty() && line.state == spared_state)
            continue;
        line.quantity = rs.number(10);
        line.cost = rs.number(11);
        line.unkept = rs.number(12);
        line.row = row;
        lines << line;
    }
    return true;
}

bool delete_document_lines(const QString& document_id, const QString& spared_state, bool lines_follow)
{
    QList<StoredLine> lines;
    if (!read_stored_lines(document_id, lines, spared_state))
        return false;
    // A transfer's receiving set gives its goods back first: its first set
    // takes back what they carry.
    std::stable_partition(lines.begin(), lines.end(), [](const StoredLine& line) { return line.state == QLatin1String("DB"); });
    for (const StoredLine& line : lines)
        if (!g_database.execute(QStringLiteral("delete from wxmx where ID=?"), {line.id}))
            return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据删除出错啦！"));
    if (lines_follow) {
        // A save begins afresh: what a save rolled back left here is gone.
        saves_in_progress()[document_prefix(document_id)] = SaveInProgress{lines, 0, {}};
        return true;
    }
    double residue = 0;
    QList<MovedHolding> holdings;
    return reverse_lines(lines, residue, holdings) && holdings_suffice(holdings)
           && book_adjustment_rows(document_id, residue, true);
}

QList<StoredLine> take_removed_lines(const QString& document_id, const std::function<bool(const StoredLine&)>& wanted)
{
    QList<StoredLine> taken;
    auto it = saves_in_progress().find(document_prefix(document_id));
    if (it == saves_in_progress().end())
        return taken;
    for (auto line = it->removed.begin(); line != it->removed.end();) {
        if (wanted(*line)) {
            taken << *line;
            line = it->removed.erase(line);
        } else {
            ++line;
        }
    }
    return taken;
}

bool reverse_removed_line(const QString& document_id, const StoredLine& line)
{
    SaveInProgress& save = saves_in_progress()[document_prefix(document_id)];
    return reverse_lines({line}, save.residue, save.holdings);
}

bool reverse_line_share(const StoredLine& line, double share, double& residue)
{
    StoredLine part = line;
    part.quantity = share;
    part.unkept = line.unkept * share / line.quantity;
    QList<MovedHolding> holdings;
    return reverse_lines({part}, residue, holdings) && holdings_suffice(holdings);
}

bool finish_document_lines(const QString& document_id)
{
    SaveInProgress save = saves_in_progress().take(document_prefix(document_id));
    if (!reverse_lines(save.removed, save.residue, save.holdings) || !holdings_suffice(save.holdings))
        return false;
    if (!is_zero(save.residue)) {
        // What the reversals could not keep rides with the document's first
        // moving line; a document left without one books it apart.
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID from wxmx where DJID=? and ifnull(SL,'')<>'' and ifnull(ZT,'')<>? "
                                    "order by ID limit 1"),
                     {document_id, QString::fromUtf16(kPendingLineState)}))
            return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
        if (!rs.next())
            return book_adjustment_rows(document_id, save.residue, true) && book_unkept_stock_value(document_id);
        const QString line = rs.text(0);
        rs.close();
        if (!g_database.execute(QStringLiteral("update wxmx set CBTZ=ifnull(CBTZ,0)+? where ID=?"),
                                {save.residue, line}))
            return show_db_error(QStringLiteral("wxmx"), kUpdateFailed);
    }
    return book_unkept_stock_value(document_id);
}

bool book_unkept_stock_value(const QString& document_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select total(CBTZ) from wxmx where DJID=? and ifnull(ZT,'')<>?"),
                 {document_id, QString::fromUtf16(kPendingLineState)}))
        return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
    const double unkept = rs.next() ? rs.number(0) : 0;
    rs.close();
    // Rows that already book the amount, on the document's date, stay as they are.
    if (!rs.open(QStringLiteral("select count(*),total(d.JE),min(d.RQ=w.RQ) from djfygl d join wxsj w on w.ID=d.DJID "
                                "where d.DJID=? and d.BZ=?"),
                 {document_id, kStockAdjustmentNote}))
        return show_db_error(QStringLiteral("djfygl"), kQueryFailed);
    rs.next();
    const int rows = static_cast<int>(rs.number(0));
    const bool kept = rows == (is_zero(round_money(unkept)) ? 0 : 2) && rs.number(2) != 0
                      && std::fabs(rs.number(1) - 2 * round_money(-unkept)) < 0.001;
    rs.close();
    if (kept || (rows == 0 && is_zero(round_money(unkept))))
        return true;
    if (!g_database.execute(QStringLiteral("delete from djfygl where DJID=? and BZ=?"), {document_id, kStockAdjustmentNote}))
        return show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据删除出错啦！"));
    return book_adjustment_rows(document_id, unkept, false);
}

QString line_main_table(const DocumentKind& kind, const QString& stored_table)
{
    return is_stock_table(stored_table) ? stored_table : main_stock_table(kind);
}

bool record_price_history(const QString& part_id, const QString& partner_id, const QString& kind_id,
                          const QString& date, const QString& price)
{
    const QString table = QStringLiteral("jggl");
    const QVariantList key{part_id, partner_id, kind_id};
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from jggl where PJID=? and DWID=? and KID=? limit 1"), key))
        return show_db_error(table, kQueryFailed);
    if (!rs.next())
        return save_record(table,
                           {{QStringLiteral("PJID"), part_id},
                            {QStringLiteral("DWID"), partner_id},
                            {QStringLiteral("KID"), kind_id},
                            {QStringLiteral("XJRQ"), date},
                            {QStringLiteral("XJHJ"), price}},
                           QString());
    if (!g_database.execute(QStringLiteral("update jggl set XJRQ=?,XJHJ=? where PJID=? and DWID=? and KID=?"),
                            QVariantList{date, price} + key))
        return show_db_error(table, kUpdateFailed);
    return true;
}
