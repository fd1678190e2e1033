#include "documents/stock_levels.h"

#include "app_frame/database.h"
#include "app_frame/prompt.h"
#include "documents/ledger.h"
#include "documents/posting_rules.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

QString negated(const QString& number_text)
{
    return plain_number_text(-text_to_number(number_text));
}

// A stock row as a posting finds it: no row reads as quantity and price 0.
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

// Writes quantity (two decimals), price (as given) and total (two decimals) to
// the row, inserting it with its key when it does not exist yet.
bool write_stock_row(const QString& table, const FieldValues& key, const QString& quantity_column, bool exists,
                     double quantity, const QString& price)
{
    const QString quantity_text = two_decimal_text(quantity);
    const QString total_text = money_text(text_to_number(price) * quantity);
    if (!exists) {
        FieldValues values = key;
        values.append({quantity_column, quantity_text});
        values.append({QStringLiteral("Price"), price});
        values.append({QStringLiteral("Total"), total_text});
        return save_record(table, values, QString());
    }
    QVariantList params{quantity_text, price, total_text};
    const QString sql = QStringLiteral("update %1 set %2=?,Price=?,Total=?").arg(table, quantity_column)
                        + key_condition(key, params);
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

// An average that would divide by zero leaves the old price.
QString average_or(double numerator, double denominator, double old_price)
{
    return plain_number_text(is_zero(denominator) ? old_price : numerator / denominator);
}

// The price of a row that receives goods at the cost they carry from the row
// that issued them: the moving average of what it held and what arrives. A cost
// of zero is unknown and carries nothing; a row that held nothing, or held it
// without a cost, takes the carried cost.
QString received_price(const StockRow& old, double quantity, double cost)
{
    if (is_zero(cost) || std::fabs(cost - old.price) <= 1e-9)
        return plain_number_text(old.price);
    if (is_zero(old.price) || old.quantity <= 1e-7)
        return plain_number_text(cost);
    return average_or(old.quantity * old.price + quantity * cost, old.quantity + quantity, old.price);
}

// The price of a row after goods of the given value moved in (a negative
// quantity and value: out): what it holds is worth its old value plus the
// value moved. A row left with nothing, or with a value that has no sense
// (below zero), keeps its price.
QString moved_price(const StockRow& old, double quantity, double value)
{
    const double left = old.quantity + quantity;
    // Goods moving at the row's own price leave it as it is, to the last digit.
    if (left <= 1e-7 || (!is_zero(quantity) && std::fabs(value / quantity - old.price) <= 1e-9))
        return plain_number_text(old.price);
    const double price = (old.quantity * old.price + value) / left;
    return plain_number_text(price >= 0 ? price : old.price);
}

// What goods that leave a row carry and what the row keeps: the row's value
// falls by exactly quantity x cost (see move_carried_goods_out).
struct Outflow {
    double cost = 0;
    double price = 0;
};

Outflow carried_outflow(const StockRow& old, double quantity, std::optional<double> wanted, double purchase)
{
    const double left = old.quantity - quantity;
    const Outflow keep{old.price, old.price};
    if (quantity <= 1e-7)
        return keep;
    if (old.quantity > 1e-7) {
        // Left empty or below zero, the row keeps its price; the value it
        // leaves goes with the goods.
        if (left <= 1e-7 || !wanted || std::fabs(*wanted - old.price) <= 1e-9)
            return keep;
        const double price = (old.quantity * old.price - quantity * *wanted) / left;
        return price >= -1e-9 ? Outflow{*wanted, price} : keep;
    }
    // A row that holds nothing issues at the cost known, else as a sale does,
    // and is left below zero worth what went out.
    const double cost = wanted ? *wanted : purchase;
    const double price = (old.quantity * old.price - quantity * cost) / left;
    return price >= -1e-9 ? Outflow{cost, price} : keep;
}

// The price of a row after quantity came in at the cost: it keeps the value
// it held and adds quantity x cost. A row left empty keeps its price.
double carried_inflow_price(const StockRow& old, double quantity, double cost)
{
    const double held = old.quantity + quantity;
    if (std::fabs(held) <= 1e-7 || std::fabs(cost - old.price) <= 1e-9)
        return old.price;
    const double price = (old.quantity * old.price + quantity * cost) / held;
    if (price >= -1e-9)
        return price;
    return held > 0 ? cost : old.price;
}

// Moves one stock row by sign x the signed quantity, with the price the rule
// gives from the row as found and the quantity. An old-part kind moves JJSL
// alone.
bool move_stock_row(const QString& table, const QString& signed_quantity, const StockRowKey& key,
                    const DocumentKind& kind, double sign,
                    const std::function<std::optional<QString>(const StockRow& old, double quantity)>& price_rule)
{
    if (!is_stock_table(table))
        return refuse_table(table);
    const FieldValues values = key_values(table, key);
    const double quantity = text_to_number(signed_quantity);
    if (is_old_part_kind(kind))
        return move_old_parts(table, values, sign * quantity);
    StockRow old;
    if (!read_stock_row(table, values, QStringLiteral("Qty"), old))
        return false;
    const std::optional<QString> price = price_rule(old, quantity);
    return price && write_stock_row(table, values, QStringLiteral("Qty"), old.exists, old.quantity + sign * quantity, *price);
}

// The part's purchase price: the cost a line writes when no stock row of the
// part exists in the warehouse yet (what it moves is worth that much).
bool purchase_price(const QString& part_id, double& price)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select JHJ from pjsj where ID=? limit 1"), {part_id}))
        return show_db_error(QStringLiteral("pjsj"), kQueryFailed);
    price = rs.next() ? rs.number(0) : 0;
    return true;
}

// The costs of the lines a save took out of stock before it writes them again,
// per database, document, kind, stock row and line set, in line order: the
// same goods written again move at the cost they moved at before. Forgotten
// whenever a database is opened or closed. The cache belongs to the listener it
// gives the connection, so it lives as long as the connection does: a program
// that ends with the database still open closes it after every static of this
// file is gone, and its listener must still find the cache there.
QHash<QString, QStringList>& kept_costs()
{
    static QHash<QString, QStringList>* const costs = [] {
        auto owned = std::make_shared<QHash<QString, QStringList>>();
        g_database.add_state_listener([owned](bool) { owned->clear(); });
        return owned.get();
    }();
    return *costs;
}

QString document_prefix(const QString& document_id)
{
    return g_database.path() + QLatin1Char('|') + document_id + QLatin1Char('|');
}

QString kept_cost_key(const QString& document_id, const QString& kind_id, const QString& table, const StockRowKey& key,
                      bool second_set)
{
    return document_prefix(document_id) + kind_id + QLatin1Char('|') + table + QLatin1Char('|') + key.part_id
           + QLatin1Char('|') + key.warehouse_id + QLatin1Char('|') + key.staff_id
           + (second_set ? QStringLiteral("|DB") : QString());
}

// The holdings a save's removal of its stored lines lowered, per database and
// document, with the number of the line that lowered them: checked once the
// lines are written again (lowered_holdings_suffice).
struct LoweredHolding {
    int row = 0;
    StockRowKey key;
};

QHash<QString, QList<LoweredHolding>>& lowered_holdings()
{
    static QHash<QString, QList<LoweredHolding>>* const lowered = [] {
        auto owned = std::make_shared<QHash<QString, QList<LoweredHolding>>>();
        g_database.add_state_listener([owned](bool) { owned->clear(); });
        return owned.get();
    }();
    return *lowered;
}

void forget_kept_costs(const QString& document_id)
{
    const QString prefix = document_prefix(document_id);
    for (auto it = kept_costs().begin(); it != kept_costs().end();)
        it = it.key().startsWith(prefix) ? kept_costs().erase(it) : std::next(it);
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

bool check_line_stock(int row, const QString& part_id, const QString& stock_table, const QString& document_id,
                      const QString& staff_id, const QString& warehouse_id, const QString& quantity)
{
    if (!is_stock_table(stock_table))
        return refuse_table(stock_table);
    // The staff table is checked by part and staff member, whatever the warehouse.
    const QString other = stock_table == kStockTable ? QStringLiteral("KFID") : QStringLiteral("YGID");
    const QString other_value = stock_table == kStockTable ? warehouse_id : staff_id;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select Qty from %1 where PJID=? and %2=? limit 1").arg(stock_table, other),
                 {part_id, other_value}))
        return show_db_error(stock_table, QString());
    const double stock = rs.next() ? rs.number(0) : 0;

    // What this document took from or put into this stock row when it was saved
    // before: its lines of the part in that warehouse (or with that staff member),
    // pending lines left out since they moved nothing.
    const QString own_column = stock_table == kStockTable ? QStringLiteral("KFID") : QStringLiteral("TYGID");
    // Lines that moved another table in place of their kind's (KCB) took nothing here.
    if (!rs.open(QStringLiteral("select sum(SL) from wxmx where PJID=? and DJID=? and %1=? and ifnull(ZT,'')<>? "
                                "and (ifnull(KCB,'')='' or KCB=?)")
                     .arg(own_column),
                 {part_id, document_id, other_value, QString::fromUtf16(kPendingLineState), stock_table}))
        return show_db_error(QStringLiteral("wxmx"), QString());
    const double own = rs.next() ? rs.number(0) : 0;

    if (stock + std::fabs(own) - text_to_number(quantity) >= -1e-7)
        return true;
    show_message(QStringLiteral("第") + QString::number(row) + QStringLiteral("行：库存不足！"));
    return false;
}

bool update_stock_level(const QString& stock_table, const QString& signed_quantity, const QString& unit_price,
                        const StockRowKey& key, const DocumentKind& kind, const QString& carried_cost)
{
    return move_stock_row(stock_table, signed_quantity, key, kind, 1,
                          [&](const StockRow& old, double quantity) -> std::optional<QString> {
        if (!carried_cost.isEmpty()) {
            const double cost = text_to_number(carried_cost);
            if (quantity > 0)
                return received_price(old, quantity, cost);
            // Goods leave at the cost they carry; what stays keeps its value.
            return is_zero(cost) ? plain_number_text(old.price) : moved_price(old, quantity, quantity * cost);
        }
        if (is_purchase_posting(kind)) {
            // Moving average over what was there and what comes in.
            QString price;
            const double value = old.quantity * old.price + text_to_number(unit_price) * quantity;
            if (is_zero(old.price))
                price = unit_price;
            else if (!is_zero(value))
                price = average_or(value, quantity + old.quantity, old.price);
            return is_zero(text_to_number(price)) ? plain_number_text(old.price) : price;
        }
        // Other goods move at the row's own price, which stays. A row that the
        // movement makes takes the cost the line wrote: the part's purchase price.
        if (old.exists)
            return plain_number_text(old.price);
        double price = 0;
        if (!purchase_price(key.part_id, price))
            return std::nullopt;
        return plain_number_text(price);
    });
}

bool reverse_stock_level(const QString& stock_table, const QString& signed_quantity, const QString& unit_price,
                         const StockRowKey& key, const DocumentKind& kind, const QString& line_cost)
{
    return move_stock_row(stock_table, signed_quantity, key, kind, -1,
                          [&](const StockRow& old, double quantity) -> std::optional<QString> {
        if (is_purchase_posting(kind) && !carries_cost(kind)) {
            // Take the purchase back out of the average.
            const double value = old.quantity * old.price - text_to_number(unit_price) * quantity;
            return is_zero(value) ? QStringLiteral("0") : average_or(value, old.quantity - quantity, old.price);
        }
        // The line is undone at the cost it moved at: goods it brought in go
        // out at that cost, goods it took out come back at it. Goods carried
        // without a known cost moved no value.
        const double cost = text_to_number(line_cost);
        if (is_zero(cost) && carries_cost(kind))
            return plain_number_text(old.price);
        return moved_price(old, -quantity, -quantity * cost);
    });
}

bool move_carried_goods_out(const QString& stock_table, const StockRowKey& key, double quantity,
                            const DocumentKind& kind, const QString& wanted_cost, QString& cost)
{
    cost = wanted_cost.isEmpty() ? QStringLiteral("0") : wanted_cost;
    std::optional<double> wanted;
    if (!wanted_cost.isEmpty())
        wanted = text_to_number(wanted_cost);
    return move_stock_row(stock_table, plain_number_text(-quantity), key, kind, 1,
                          [&](const StockRow& old, double) -> std::optional<QString> {
        double purchase = 0;
        if (old.quantity <= 1e-7 && !wanted && !purchase_price(key.part_id, purchase))
            return std::nullopt;
        const Outflow out = carried_outflow(old, quantity, wanted, purchase);
        cost = plain_number_text(out.cost);
        return plain_number_text(out.price);
    });
}

bool move_carried_goods_in(const QString& stock_table, const StockRowKey& key, double quantity,
                           const DocumentKind& kind, const QString& cost)
{
    return move_stock_row(stock_table, plain_number_text(quantity), key, kind, 1,
                          [&](const StockRow& old, double) -> std::optional<QString> {
        return plain_number_text(carried_inflow_price(old, quantity, text_to_number(cost)));
    });
}

bool known_line_cost(const QString& document_id, const DocumentKind& kind, const QString& stock_table,
                     const StockRowKey& key, bool second_set, const QString& link_id, const QString& link_number,
                     QString& cost)
{
    cost.clear();
    if (is_purchase_posting(kind))
        return true;
    QStringList& kept = kept_costs()[kept_cost_key(document_id, kind_id(kind), stock_table, key, second_set)];
    // A cost of zero is none known: the goods move at the row's price.
    if (!kept.isEmpty()) {
        cost = kept.takeFirst();
        if (is_zero(text_to_number(cost)))
            cost.clear();
        return true;
    }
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
                 {sale, key.part_id, QString::fromUtf16(kPendingLineState)}))
        return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
    if (rs.next() && !is_zero(rs.number(0)))
        cost = rs.text(0);
    return true;
}

QString line_main_table(const DocumentKind& kind, const QString& stored_table)
{
    return is_stock_table(stored_table) ? stored_table : main_stock_table(kind);
}

bool holding_warehouse(const StockRowKey& key, double quantity, QString& warehouse, double extra_held)
{
    warehouse = key.warehouse_id;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KFID from ygpjkc where PJID=? and YGID=? and Qty+?>=?-1e-7 "
                                "order by KFID=? desc, ID limit 1"),
                 {key.part_id, key.staff_id, extra_held, quantity, key.warehouse_id}))
        return show_db_error(kStaffStockTable, kQueryFailed);
    if (rs.next())
        warehouse = rs.text(0);
    return true;
}

bool holding_table_for(const DocumentKind& kind, const StockRowKey& key, double quantity, QString& table,
                       double extra_held, QString* held_cost, QString* held_warehouse)
{
    table.clear();
    if (!is_repair_order_kind(kind) || stock_direction(kind) != kDirectionOut || main_stock_table(kind) != kStockTable
        || !is_record_id(key.staff_id) || quantity <= 1e-7)
        return true;
    QString warehouse;
    if (!holding_warehouse(key, quantity, warehouse, extra_held))
        return false;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select Qty,Price from ygpjkc where PJID=? and KFID=? and YGID=? limit 1"),
                 {key.part_id, warehouse, key.staff_id}))
        return show_db_error(kStaffStockTable, kQueryFailed);
    const bool found = rs.next();
    const double held = (found ? rs.number(0) : 0) + extra_held;
    if (held - quantity >= -1e-7) {
        table = kStaffStockTable;
        if (held_cost)
            *held_cost = found ? rs.text(1) : QString();
        if (held_warehouse)
            *held_warehouse = warehouse;
    }
    return true;
}

bool staff_holding_suffices(int row, const StockRowKey& key)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select Qty from ygpjkc where PJID=? and KFID=? and YGID=? limit 1"),
                 {key.part_id, key.warehouse_id, key.staff_id}))
        return show_db_error(kStaffStockTable, kQueryFailed);
    if ((rs.next() ? rs.number(0) : 0) >= -1e-7)
        return true;
    show_message(QStringLiteral("第") + QString::number(row) + QStringLiteral("行：员工持有数量不足！"));
    return false;
}

bool lowered_holdings_suffice(const QString& document_id)
{
    const QList<LoweredHolding> lowered = lowered_holdings().take(document_prefix(document_id));
    for (const LoweredHolding& holding : lowered)
        if (!staff_holding_suffices(holding.row, holding.key))
            return false;
    return true;
}

bool taken_from_holding(const QString& document_id, const StockRowKey& key, double& quantity)
{
    quantity = 0;
    if (!is_record_id(document_id))
        return true;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select sum(SL) from wxmx where DJID=? and PJID=? and KFID=? and TYGID=? and KCB=? "
                                "and ifnull(ZT,'') not in (?,?)"),
                 {document_id, key.part_id, key.warehouse_id, key.staff_id, kStaffStockTable,
                  QString::fromUtf16(kPendingLineState), QString::fromUtf16(kConfirmedLineState)}))
        return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
    if (rs.next())
        quantity = std::fabs(rs.number(0));
    return true;
}

bool delete_document_lines(const QString& document_id, const QString& spared_state, bool lines_follow)
{
    struct Line {
        QString id, quantity, price, part, warehouse, staff, kind, cost, state, table, holding_warehouse;
        int row = 0;
    };
    std::vector<Line> lines;
    {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID,SL,DJ,PJID,KFID,TYGID,KID,CBDJ,ZT,KCB,YGKFID from wxmx where DJID=? "
                                    "order by ID"),
                     {document_id}))
            return show_db_error(QStringLiteral("wxmx"), kQueryFailed);
        int row = 0;
        while (rs.next()) {
            if (rs.text(8) != QLatin1String("DB"))
                ++row;
            if (!spared_state.isEmpty() && rs.text(8) == spared_state)
                continue;
            lines.push_back({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5), rs.text(6),
                             rs.text(7), rs.text(8), rs.text(9), rs.text(10), row});
        }
    }
    // A transfer's receiving set gives its goods back first: its first set
    // takes back what they carry.
    std::stable_partition(lines.begin(), lines.end(), [](const Line& line) { return line.state == QLatin1String("DB"); });

    // What this removal undoes, a save that writes the lines again may move
    // back at the same cost (known_line_cost).
    forget_kept_costs(document_id);
    const QString lowered_key = document_prefix(document_id);
    lowered_holdings().remove(lowered_key);
    QHash<QString, QStringList> given_back;  // per part: the costs the receiving set gave back at
    QHash<QString, DocumentKind> kinds;
    for (const Line& line : lines) {
        auto it = kinds.find(line.kind);
        if (it == kinds.end())
            it = kinds.insert(line.kind, load_document_kind(line.kind));
        const DocumentKind& kind = *it;
        if (counts_quantity(kind) && line.state != QString::fromUtf16(kPendingLineState)) {
            const StockRowKey key{line.part, line.warehouse, line.staff};
            const QString main_table = line_main_table(kind, line.table);
            // The staff member's holding row the line moved.
            const auto row_key = [&](const QString& table) {
                StockRowKey row = key;
                if (table == kStaffStockTable && !line.holding_warehouse.isEmpty())
                    row.warehouse_id = line.holding_warehouse;
                return row;
            };
            if (carries_cost(kind)) {
                // The row that took the goods gives them back; the row they
                // came from takes them back with the value they leave with.
                const double signed_quantity = text_to_number(line.quantity);
                const double quantity = std::fabs(signed_quantity);
                const QString& taker = signed_quantity < 0 ? linked_stock_table(kind) : main_table;
                const QString& giver = signed_quantity < 0 ? main_table : linked_stock_table(kind);
                QString cost = line.cost;
                if (is_stock_table(taker)) {
                    if (!move_carried_goods_out(taker, row_key(taker), quantity, kind, line.cost, cost))
                        return false;
                    if (taker == kStaffStockTable && !is_old_part_kind(kind))
                        lowered_holdings()[lowered_key] << LoweredHolding{line.row, row_key(taker)};
                    if (line.state == QLatin1String("DB"))
                        given_back[line.part] << cost;
                } else if (!given_back.value(line.part).isEmpty()) {
                    cost = given_back[line.part].takeFirst();
                }
                if (is_stock_table(giver) && !move_carried_goods_in(giver, row_key(giver), quantity, kind, cost))
                    return false;
            } else {
                if (is_stock_table(main_table)
                    && !reverse_stock_level(main_table, line.quantity, line.price, row_key(main_table), kind,
                                            line.cost))
                    return false;
                if (is_stock_table(linked_stock_table(kind))
                    && !reverse_stock_level(linked_stock_table(kind), negated(line.quantity), line.price,
                                            row_key(linked_stock_table(kind)), kind, line.cost))
                    return false;
            }
            kept_costs()[kept_cost_key(document_id, line.kind, main_table, key, line.state == QLatin1String("DB"))]
                << line.cost;
        }
        if (!g_database.execute(QStringLiteral("delete from wxmx where ID=?"), {line.id}))
            return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据删除出错啦！"));
        // Keep the window painted during long deletions; no user input may come in
        // while the caller's transaction is open.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return lines_follow || lowered_holdings_suffice(document_id);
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
