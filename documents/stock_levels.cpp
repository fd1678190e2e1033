#include "documents/stock_levels.h"

#include "app_frame/datetime.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/audit.h"
#include "documents/ledger.h"
#include "documents/posting_rules.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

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
// What one stock row could not keep of a reversal.
struct RowRemainder {
    QString table;
    StockRowKey key;
    double unkept = 0;
};
struct SaveInProgress {
    QList<StoredLine> removed;
    QList<RowRemainder> remainders;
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

// Gives back exactly what one stored line put into its rows, the row that
// received goods first. What a row cannot keep of that is noted for that row
// in remainders; holding rows the reversal lowers are noted in holdings.
bool reverse_line(const StoredLine& line, const DocumentKind& kind, QList<RowRemainder>& remainders,
                  QList<MovedHolding>& holdings)
{
    for (const LineRowMove& move : line_row_moves(kind, line)) {
        StockValuation moved;
        if (!move_stock(move.table, move.key, kind, -move.quantity, std::nullopt, moved, -move.value))
            return false;
        if (!is_zero(moved.unkept))
            remainders << RowRemainder{move.table, move.key, moved.unkept};
        if (move.table == kStaffStockTable && move.quantity > 0 && !is_old_part_kind(kind))
            holdings << MovedHolding{line.row, move.key};
    }
    return true;
}

bool reverse_lines(const QList<StoredLine>& lines, QList<RowRemainder>& remainders, QList<MovedHolding>& holdings)
{
    QHash<QString, DocumentKind> kinds;
    for (const StoredLine& line : lines) {
        auto it = kinds.find(line.kind_id);
        if (it == kinds.end())
            it = kinds.insert(line.kind_id, load_document_kind(line.kind_id));
        if (!reverse_line(line, *it, remainders, holdings))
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

// The document's header as its cost-adjustment rows name it.
struct AdjustedDocument {
    DocumentKind kind;
    QString number, warehouse_id, partner_id, staff_id, date;
};

bool read_adjusted_document(const QString& document_id, AdjustedDocument& document)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KID,BH,KFID,DWID,YGID,RQ from wxsj where ID=? limit 1"), {document_id}))
        return show_db_error(QStringLiteral("wxsj"), kQueryFailed);
    rs.next();
    document = {load_document_kind(rs.text(0), 0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5)};
    return true;
}

// Adds amount to the row of the account with that note (the document's, or
// apart: no document), written on the date with the parties given; a row it
// brings to 0 goes.
bool add_to_adjustment_row(const AdjustedDocument& document, const QString& document_id, const QString& account,
                           const QString& date, const QString& partner_id, const QString& staff_id,
                           const QString& warehouse_id, double amount, const QString& note)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,JE from djfygl where DJID=? and +ZHID=? and BZ=? order by ID limit 1"),
                 {document_id, account, note}))
        return show_db_error(QStringLiteral("djfygl"), kQueryFailed);
    if (!rs.next())
        return add_ledger_row(document.kind, document_id, date, partner_id, staff_id, account, warehouse_id,
                              money_text(amount), note);
    const QString id = rs.text(0);
    const double total = round_money(rs.number(1) + amount);
    rs.close();
    const bool written = is_zero(total)
                             ? g_database.execute(QStringLiteral("delete from djfygl where ID=?"), {id})
                             : g_database.execute(QStringLiteral("update djfygl set JE=? where ID=?"), {money_text(total), id});
    return written || show_db_error(QStringLiteral("djfygl"), kUpdateFailed);
}

// Books what stock rows could not keep of a reversal, row by row, on the
// stock-value account and on 成本调整 alike: as the document's own rows on
// its date for that row, or, for a deleted document, apart: no document,
// partner, handler or warehouse, dated today, with a note naming it.
bool book_row_remainders(const QString& document_id, const QList<RowRemainder>& remainders, bool apart)
{
    if (remainders.isEmpty())
        return true;
    AdjustedDocument document;
    QString subject;
    if (!read_adjusted_document(document_id, document) || !chart_subject(kCostAdjustmentSubject, subject))
        return false;
    const QString title = document.kind[0] + document.number;
    for (const RowRemainder& remainder : remainders) {
        const QString row = stock_row_note(remainder.table, remainder.key);
        for (const QString& account : {fixed_account_id(FixedAccount::StockValue), subject}) {
            const bool booked =
                apart ? add_to_adjustment_row(document, QString(), account, date_to_text(g_business_date, 0), QString(),
                                              QString(), QString(), -remainder.unkept,
                                              deleted_document_note(document.kind[0], document.number) + row)
                      : add_to_adjustment_row(document, document_id, account, document.date, document.partner_id,
                                              document.staff_id, remainder.key.warehouse_id, -remainder.unkept,
                                              row + QStringLiteral("：") + title);
            if (!booked)
                return false;
        }
    }
    return true;
}

// The remainders the document booked for its rows, as their stock-value rows
// hold them.
bool read_booked_remainders(const QString& document_id, QList<RowRemainder>& remainders)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select BZ,JE from djfygl where DJID=? and +ZHID=? and BZ like ? order by ID"),
                 {document_id, fixed_account_id(FixedAccount::StockValue), kStockAdjustmentNote + QStringLiteral("（%")}))
        return show_db_error(QStringLiteral("djfygl"), kQueryFailed);
    while (rs.next()) {
        RowRemainder remainder;
        if (stock_row_of_note(rs.text(0), remainder.table, remainder.key)) {
            remainder.unkept = -rs.number(1);
            remainders << remainder;
        }
    }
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

bool moves_at_no_value(const DocumentKind& kind)
{
    return counts_quantity(kind) && !is_old_part_kind(kind) && !carries_cost(kind) && !posts_money(kind)
           && !posts_stock_change(kind);
}

bool move_stock(const QString& table, const StockRowKey& key, const DocumentKind& kind, double quantity,
                std::optional<double> cost, StockValuation& result, std::optional<double> value,
                std::optional<double> amount)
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
    StockMovement movement{quantity, cost, 0, value, amount};
    if (std::fabs(old.quantity) <= kStockQuantityEpsilon && !cost && !value
        && !purchase_price(key.part_id, movement.empty_row_price))
        return false;
    result = value_stock_movement({old.quantity, old.quantity * old.price}, movement);
    return write_stock_row(table, values, old.exists, result.row);
}

double line_amount(double quantity, double cost)
{
    return round_money(quantity * cost);
}

QList<LineRowMove> line_row_moves(const DocumentKind& kind, const StoredLine& line)
{
    if (!counts_quantity(kind) || is_pending(line.state) || std::fabs(line.quantity) <= kStockQuantityEpsilon)
        return {};
    const StockRowKey key{line.part_id, line.warehouse_id, line.staff_id};
    const QString main_table = line_main_table(kind, line.table);
    const QString linked_table = linked_stock_table(kind);
    const auto row_key = [&](const QString& table) { return table == kStaffStockTable ? holding_key(line) : key; };
    const bool old_parts = is_old_part_kind(kind);
    const auto worth = [&](double quantity, double unkept) { return old_parts ? 0 : line_amount(quantity, line.cost) - unkept; };
    const double quantity = line.quantity;
    if (is_stock_table(main_table) && is_stock_table(linked_table)) {
        // Goods moved from one row into the other: the receiving row took
        // them at their cost less what it could not keep, the issuing row
        // let them go at their cost.
        const double pieces = std::fabs(quantity);
        const QString& receiving = quantity > 0 ? main_table : linked_table;
        const QString& issuing = quantity > 0 ? linked_table : main_table;
        return {LineRowMove{receiving, row_key(receiving), pieces, worth(pieces, line.unkept)},
                LineRowMove{issuing, row_key(issuing), -pieces, -worth(pieces, 0)}};
    }
    if (is_stock_table(main_table))
        return {LineRowMove{main_table, row_key(main_table), quantity, worth(quantity, line.unkept)}};
    if (is_stock_table(linked_table))
        return {LineRowMove{linked_table, row_key(linked_table), -quantity, worth(-quantity, line.unkept)}};
    return {};
}

QString stock_row_note(const QString& table, const StockRowKey& key)
{
    QString note = kStockAdjustmentNote + QStringLiteral("（配件") + key.part_id + QStringLiteral(" 仓库") + key.warehouse_id;
    if (table == kStaffStockTable)
        note += QStringLiteral(" 员工") + key.staff_id;
    return note + QStringLiteral("）");
}

bool stock_row_of_note(const QString& note, QString& table, StockRowKey& key)
{
    static const QRegularExpression row(kStockAdjustmentNote
                                        + QStringLiteral("（配件([^ ）]*) 仓库([^ ）]*)(?: 员工([^ ）]*))?）"));
    const QRegularExpressionMatch match = row.match(note);
    if (!match.hasMatch())
        return false;
    key = {match.captured(1), match.captured(2), match.captured(3)};
    table = match.capturedLength(3) > 0 ? kStaffStockTable : kStockTable;
    return true;
}

QString deleted_document_note(const QString& kind_name, const QString& number)
{
    return QStringLiteral("已删除") + kind_name + number + QStringLiteral("：");
}

QString stock_adjustment_note(const QString& kind_name, const QString& number)
{
    return kStockAdjustmentNote + QStringLiteral("：") + kind_name + number;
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
    // A cost of 0 (free goods) is a cost too.
    if (rs.next())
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
    // Lines give their goods back last written first, so that each row passes
    // back through the states it passed; a transfer's receiving set gives its
    // goods back first: its first set takes back what they carry.
    std::reverse(lines.begin(), lines.end());
    std::stable_partition(lines.begin(), lines.end(), [](const StoredLine& line) { return line.state == QLatin1String("DB"); });
    for (const StoredLine& line : lines)
        if (!g_database.execute(QStringLiteral("delete from wxmx where ID=?"), {line.id}))
            return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据删除出错啦！"));
    if (lines_follow) {
        // A save begins afresh: what a save rolled back left here is gone.
        saves_in_progress()[document_prefix(document_id)] = SaveInProgress{lines, {}, {}};
        return true;
    }
    // What the document booked for its rows stays with those rows, apart.
    QList<RowRemainder> remainders;
    QList<MovedHolding> holdings;
    return read_booked_remainders(document_id, remainders) && reverse_lines(lines, remainders, holdings)
           && holdings_suffice(holdings) && book_row_remainders(document_id, remainders, true);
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
    return reverse_lines({line}, save.remainders, save.holdings);
}

bool reverse_line_share(const StoredLine& line, double share, StoredLine& rest, std::optional<double> rest_cost)
{
    // The share gives back its part of the line's amount and of what its row
    // could not keep, each in cents; the rest stays with the line.
    const double amount = line_amount(line.quantity, line.cost);
    const double rest_quantity = stored_stock_quantity(line.quantity - share);
    const double given_amount = rest_cost ? round_money(amount - line_amount(rest_quantity, *rest_cost))
                                          : round_money(amount * share / line.quantity);
    const double given_unkept = round_money(line.unkept * share / line.quantity);
    StoredLine part = line;
    part.quantity = share;
    part.cost = given_amount / share;
    part.unkept = given_unkept;
    QList<RowRemainder> remainders;
    QList<MovedHolding> holdings;
    if (!reverse_lines({part}, remainders, holdings) || !holdings_suffice(holdings))
        return false;
    rest = line;
    rest.quantity = rest_quantity;
    rest.cost = rest_cost ? *rest_cost : rest.quantity == 0 ? line.cost : (amount - given_amount) / rest.quantity;
    rest.unkept = line.unkept - given_unkept;
    // What the row could not keep of the share stays with the line of that row.
    for (const RowRemainder& remainder : remainders)
        rest.unkept += remainder.unkept;
    rest.unkept = round_money(rest.unkept);
    return true;
}

bool finish_document_lines(const QString& document_id)
{
    SaveInProgress save = saves_in_progress().take(document_prefix(document_id));
    // The removed lines were kept last written first, the order a delete
    // gives them back in. What a removed line's rows could not keep stays with those rows: booked
    // on the document for each row, never carried by another line.
    return reverse_lines(save.removed, save.remainders, save.holdings) && holdings_suffice(save.holdings)
           && book_row_remainders(document_id, save.remainders, false) && book_unkept_stock_value(document_id);
}

bool book_unkept_stock_value(const QString& document_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select total(CBTZ) from wxmx where DJID=? and ifnull(ZT,'')<>?"),
                 {document_id, QString::fromUtf16(kPendingLineState)}))
        return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
    const double unkept = rs.next() ? round_money(rs.number(0)) : 0;
    rs.close();
    AdjustedDocument document;
    if (!read_adjusted_document(document_id, document))
        return false;
    const QString note = stock_adjustment_note(document.kind[0], document.number);
    // Rows that already book the amount, on the document's date, under its
    // note, stay as they are.
    const QString own_rows = QStringLiteral(" where DJID=?1 and (BZ=?2 or BZ like ?2||'：%')");
    if (!rs.open(QStringLiteral("select count(*),total(JE),min(RQ=?3 and BZ=?4) from djfygl") + own_rows,
                 {document_id, kStockAdjustmentNote, document.date, note}))
        return show_db_error(QStringLiteral("djfygl"), kQueryFailed);
    rs.next();
    const int rows = static_cast<int>(rs.number(0));
    const bool kept = rows == (is_zero(unkept) ? 0 : 2) && rs.number(2) != 0
                      && std::fabs(rs.number(1) - 2 * -unkept) < 0.001;
    rs.close();
    if (kept || (rows == 0 && is_zero(unkept)))
        return true;
    if (!g_database.execute(QStringLiteral("delete from djfygl") + own_rows, {document_id, kStockAdjustmentNote}))
        return show_db_error(QStringLiteral("djfygl"), QStringLiteral("数据删除出错啦！"));
    if (is_zero(unkept))
        return true;
    QString subject;
    if (!chart_subject(kCostAdjustmentSubject, subject))
        return false;
    for (const QString& account : {fixed_account_id(FixedAccount::StockValue), subject})
        if (!add_ledger_row(document.kind, document_id, document.date, document.partner_id, document.staff_id, account,
                            document.warehouse_id, money_text(-unkept), note))
            return false;
    return true;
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
