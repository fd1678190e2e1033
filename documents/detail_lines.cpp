#include "documents/detail_lines.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/ledger.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"
#include "storage/database.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The party slot that is the counterparty (DWID) of the kind; -1 for none.
int counterparty_slot(const DocumentKind& kind)
{
    const QString table = party_table_for_kind(kind);
    if (table == QLatin1String("khsj"))
        return 0;
    if (table == QLatin1String("ygsj"))
        return 1;
    if (table == QLatin1String("dqpp"))
        return 2;
    return -1;
}

// The first value of a lookup (empty when no row); false when the query failed
// (its error box shown).
bool read_first(const QString& table, const QString& sql, const QVariantList& params, QString& out)
{
    out.clear();
    RecordSet rs;
    if (!rs.open(sql, params))
        return show_db_error(table, QStringLiteral("数据查询失败！"));
    if (rs.next())
        out = rs.text(0);
    return true;
}

// The unit cost of a line when it is written: the stock row's price, else for a
// purchase the line's own price, else the part's purchase price.
bool read_line_cost(const DocumentKind& kind, const QString& part_id, const QString& warehouse_id,
                    const QString& unit_price, QString& cost)
{
    if (!read_first(QStringLiteral("pjkc"), QStringLiteral("select Price from pjkc where PJID=? and KFID=? limit 1"),
                    {part_id, warehouse_id}, cost))
        return false;
    if (!cost.isEmpty())
        return true;
    if (stock_direction(kind) == kDirectionIn && has_business_category(kind, QStringLiteral("2101"))) {
        cost = unit_price;
        return true;
    }
    return read_first(QStringLiteral("pjsj"), QStringLiteral("select JHJ from pjsj where ID=?"), {part_id}, cost);
}

// The cost a transfer's receiving line takes its goods in at: the cost its
// first set let them go at, the first set's lines of the part taken in order
// (the n-th receiving line of a part takes the n-th line's cost).
bool read_issued_cost(const QString& document_id, const DocumentKind& kind, const QString& part_id, QString& cost)
{
    QString written;
    if (!read_first(QStringLiteral("wxmx"),
                    QStringLiteral("select count(*) from wxmx where DJID=? and KID=? and PJID=? and ZT='DB'"),
                    {document_id, kind_id(kind), part_id}, written))
        return false;
    if (!read_first(QStringLiteral("wxmx"),
                    QStringLiteral("select CBDJ from wxmx where DJID=? and KID=? and PJID=? and ZT is not 'DB' "
                                   "order by ID limit 1 offset ?"),
                    {document_id, kind_id(kind), part_id, written.toLongLong()}, cost))
        return false;
    if (cost.isEmpty())
        cost = QStringLiteral("0");
    return true;
}

bool refuse_write(const QString& reason)
{
    g_database.set_error(reason);
    return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据新增出错啦！"));
}

// The kind as this write posts it: its own stock direction, or the override.
DocumentKind posting_kind(const DocumentKind& kind, const QString& direction)
{
    DocumentKind posted = kind;
    if (!direction.isEmpty()) {
        posted[1] = direction;
        posted[2] = direction == kDirectionIn ? kDirectionOut : kDirectionIn;
    }
    return posted;
}

} // namespace

namespace {

// The stored lines a write replaces: those of its kind and line set.
bool replaced_by_write(const StoredLine& line, const QString& kind_id, bool second_set_write)
{
    return line.kind_id == kind_id && (line.state == QLatin1String("DB")) == second_set_write;
}

// A write's rows as it pairs them with the stored lines it replaces, and the
// stock each takes from.
struct WritePlan {
    QList<LineKey> keys;
    LinePairing pairing;
    QList<LineSource> sources;
};

// kind: the kind as loaded; posted: as this write posts it; staff: the
// parties' staff member.
bool plan_write(const QList<DetailRow>& rows, const QList<StoredLine>& removed, const DocumentKind& kind,
                const DocumentKind& posted, const QString& kind_id, const QString& warehouse_id, const QString& staff,
                bool state_in_grid, bool second_set_write, WritePlan& plan)
{
    const bool counts = counts_quantity(kind);
    const bool out = stock_direction(posted) == kDirectionOut;
    const QString& main_table = main_stock_table(kind);
    plan.keys.clear();
    for (const DetailRow& row : rows) {
        const QString state = state_in_grid ? row.state : (second_set_write ? QStringLiteral("DB") : QString());
        const double quantity = stored_stock_quantity(text_to_number(row.quantity));
        LineKey key{kind_id, row.part_id, warehouse_id, staff, row.price,
                    state_in_grid ? (row.old_part ? QStringLiteral("真") : QStringLiteral("假")) : QString(),
                    second_set_write, out ? -quantity : quantity};
        // A pending line moves nothing and takes no stored line's place.
        if (!counts || state == QString::fromUtf16(kPendingLineState))
            key.kind_id.clear();
        plan.keys << key;
    }
    // A line whose quantity alone changed moves its difference where its
    // kind moves one row of its own.
    plan.pairing = pair_stored_lines(
        removed, plan.keys, [&](const QString&) { return is_purchase_posting(posted); },
        [&](const QString&) { return !carries_cost(kind) && is_stock_table(main_table); });
    const QList<int>& pairs = plan.pairing.stored;

    // What goes back before any row moves: the stored lines no row keeps, and
    // the share a changed line that holds less gives back.
    QList<StoredLine> given_back;
    for (qsizetype r = 0; r < removed.size(); ++r)
        if (!pairs.contains(static_cast<int>(r)))
            given_back << removed[r];
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (pairs[i] < 0 || !plan.pairing.changed[i])
            continue;
        StoredLine share = removed[pairs[i]];
        if (std::fabs(plan.keys[i].quantity) >= std::fabs(share.quantity))
            continue;
        share.quantity -= plan.keys[i].quantity;
        given_back << share;
    }
    // Per part: the staff member's rows as the rows before leave them.
    QHash<QString, QList<HeldRow>> held;
    const auto held_rows = [&](const QString& part) -> QList<HeldRow>* {
        auto found = held.find(part);
        if (found != held.end())
            return &*found;
        QList<HeldRow> rows_held;
        if (!read_held_rows(part, staff, rows_held))
            return nullptr;
        for (const StoredLine& line : given_back)
            for (const LineRowMove& move : line_row_moves(kind, line)) {
                if (move.table != kStaffStockTable || move.key.part_id != part || move.key.staff_id != staff)
                    continue;
                auto row = std::find_if(rows_held.begin(), rows_held.end(),
                                        [&](const HeldRow& r) { return r.warehouse_id == move.key.warehouse_id; });
                if (row == rows_held.end())
                    rows_held << HeldRow{move.key.warehouse_id, -move.quantity};
                else
                    row->quantity -= move.quantity;
            }
        return &*held.insert(part, rows_held);
    };

    plan.sources = QList<LineSource>(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        LineSource& source = plan.sources[i];
        if (pairs[i] >= 0) {
            // Written again unchanged it keeps its source; changed, it moves
            // its kind's own row.
            if (!plan.pairing.changed[i]) {
                source.table = removed[pairs[i]].table;
                source.holding_warehouse_id = removed[pairs[i]].holding_warehouse_id;
            }
            continue;
        }
        if (plan.keys[i].kind_id.isEmpty())
            continue;  // it moves nothing
        const double quantity = std::fabs(plan.keys[i].quantity);
        bool from_holding_alone = false;
        if (carries_cost(kind)) {
            // Goods going out of the holding leave it from the row picked.
            const QString& issuing = out ? main_table : linked_stock_table(kind);
            if (issuing != kStaffStockTable || is_old_part_kind(posted))
                continue;
            from_holding_alone = true;
        } else if (!(is_repair_order_kind(posted) && out && main_table == kStockTable && is_record_id(staff)
                     && quantity > kStockQuantityEpsilon)) {
            continue;  // only a repair order's part may leave the holding in place of the warehouse
        }
        QList<HeldRow>* his = held_rows(rows[i].part_id);
        if (!his)
            return false;
        const HoldingPick pick = pick_holding_row(*his, warehouse_id, quantity);
        if (pick.warehouse_id.isEmpty()) {
            // Held in several warehouses and in none whole: refused, as the
            // goods documents refuse it.
            if (from_holding_alone || pick.several)
                source.refused = pick;
            continue;
        }
        if (!from_holding_alone)
            source.table = kStaffStockTable;
        source.holding_warehouse_id = pick.warehouse_id;
        for (HeldRow& r : *his)
            if (r.warehouse_id == pick.warehouse_id)
                r.quantity -= quantity;  // the rows after take from what is left
    }
    return true;
}

} // namespace

namespace {

// Writes the rows (every one holds a part); amount_written is told each row's
// amount as it is written.
bool write_rows(const QList<DetailRow>& rows, const DetailLineTarget& target, bool state_in_grid,
                DocumentKind& kind, int keep_kind, const QString& state_marker,
                const QString& stock_direction_override,
                const std::function<void(qsizetype row, const QString& amount)>& amount_written)
{
    const QStringList parties = target.party_ids.split(QLatin1Char('|'));
    if (parties.size() < 4) {
        show_message(QStringLiteral("往来单位检测出错！"));
        return false;
    }
    if (keep_kind == 0)
        kind = load_document_kind(target.kind_id);
    const DocumentKind posted = posting_kind(kind, stock_direction_override);
    const int slot = counterparty_slot(kind);
    const QString counterparty = slot >= 0 ? parties[slot] : QString();
    const QString& partner = parties[0];
    const QString& staff = parties[1];
    const bool counts = counts_quantity(kind);
    const QString& direction = stock_direction(posted);
    const QString main_table = main_stock_table(kind);
    const QString linked_table = linked_stock_table(kind);
    const QString entered_at = date_to_text(g_business_date, 2);
    // The lines carry the document's number as it is stored.
    QString document_number;
    if (!rows.isEmpty()
        && !read_first(QStringLiteral("wxsj"), QStringLiteral("select BH from wxsj where ID=?"), {target.document_id},
                       document_number))
        return false;

    // The lines the last save stored of this set: a row written again
    // unchanged takes its stored line's place and moves nothing; the stored
    // lines no row takes give their goods back before any row moves.
    const bool second_set_write = !state_in_grid && state_marker == QLatin1String("DB");
    // The save keeps them last written first, the order they give their goods
    // back in; they pair in the order they were written.
    QList<StoredLine> removed = take_removed_lines(target.document_id, [&](const StoredLine& line) {
        return replaced_by_write(line, target.kind_id, second_set_write);
    });
    std::reverse(removed.begin(), removed.end());
    // Where every row takes its goods from is decided before any row moves.
    WritePlan plan;
    if (!plan_write(rows, removed, kind, posted, target.kind_id, target.warehouse_id, staff, state_in_grid,
                    second_set_write, plan))
        return false;
    const QList<LineKey>& keys = plan.keys;
    const LinePairing& pairing = plan.pairing;
    const QList<int>& pairs = pairing.stored;
    for (qsizetype r = removed.size() - 1; r >= 0; --r)
        if (!pairs.contains(static_cast<int>(r)) && !reverse_removed_line(target.document_id, removed[r]))
            return false;
    // A purchase's line holds exactly its quantity at its price, whatever
    // changed; any other line the cost its goods moved at.
    const auto line_price = [&](qsizetype i) -> std::optional<double> {
        if (!is_purchase_posting(posted) || moves_at_no_value(posted))
            return std::nullopt;
        return text_to_number(rows[i].price);
    };
    // A changed line that holds less gives back its share first; what the
    // row could not keep of it stays with the line.
    QHash<qsizetype, StoredLine> given_back;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (pairs[i] < 0 || !pairing.changed[i])
            continue;
        const StoredLine& stored = removed[pairs[i]];
        if (std::fabs(keys[i].quantity) >= std::fabs(stored.quantity))
            continue;
        StoredLine rest;
        if (!reverse_line_share(stored, stored.quantity - keys[i].quantity, rest, line_price(i)))
            return false;
        given_back.insert(i, rest);
    }
    const bool forbids_below_zero = kind_switch_on(kind, 5);

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DetailRow& row = rows[i];
        const QString& part = row.part_id;
        const int line_row = row.row > 0 ? row.row : int(i) + 1;
        QString state;
        QString mark;
        if (state_in_grid) {
            state = row.state;
            mark = row.old_part ? QStringLiteral("真") : QStringLiteral("假");
        } else if (second_set_write) {
            state = QStringLiteral("DB");
        }

        // The quantity with the decimals the line shows, in the line and its rows alike.
        const double quantity = stored_stock_quantity(text_to_number(row.quantity));
        const QString& unit_price = row.price;
        const double price = text_to_number(unit_price);
        if (amount_written)
            amount_written(i, money_text(quantity * price));
        const double signed_quantity = direction == kDirectionOut ? -quantity : quantity;
        const QString signed_text = plain_number_text(signed_quantity);

        const bool moves = counts && state != QString::fromUtf16(kPendingLineState);
        const StockRowKey key{part, target.warehouse_id, staff};
        // The staff member's holding row the line moves, when it is not the
        // one of the line's warehouse: a holding is his wherever he took it.
        const LineSource& source = plan.sources[i];
        StockRowKey holding_key = key;
        if (!source.holding_warehouse_id.isEmpty())
            holding_key.warehouse_id = source.holding_warehouse_id;
        const QString& held_table = source.table;  // KCB: a repair order's part taken from the holding
        if (source.refused)
            return refuse_holding(line_row, *source.refused);
        QString cost;
        double unkept = 0;
        // A row moved by the line: no holding below zero, and a kind that
        // forbids it leaves no row it takes from below zero.
        const auto moved = [&](const QString& table, const StockRowKey& row_key, double moved_quantity,
                               std::optional<double> at, StockValuation& result,
                               std::optional<double> amount = std::nullopt) {
            if (!move_stock(table, row_key, posted, moved_quantity, at, result, std::nullopt, amount))
                return false;
            unkept += result.unkept;
            if (moved_quantity >= 0 || is_old_part_kind(posted))
                return true;
            if (table == kStaffStockTable)
                return result.row.quantity >= -kStockQuantityEpsilon || refuse_holding(line_row, {});
            if (forbids_below_zero && result.row.quantity < -kStockQuantityEpsilon) {
                show_message(QStringLiteral("第") + QString::number(line_row) + QStringLiteral("行：库存不足！"));
                return false;
            }
            return true;
        };
        const int paired = pairs[i];
        // The cost the line's goods move at where it is not the row's price: a
        // purchase's price, sold goods coming back at the cost they left at.
        const auto own_cost = [&](std::optional<double>& at) {
            at.reset();
            if (moves_at_no_value(posted))
                at = 0;
            else if (is_purchase_posting(posted))
                at = price;
            else if (!sold_goods_cost(posted, part, target.link_id, target.link_number, at))
                return false;
            return true;
        };
        if (paired >= 0 && pairing.changed[i]) {
            // Its quantity alone changed: the difference moves, the rest stays
            // at the cost it moved at.
            const StoredLine& stored = removed[paired];
            if (given_back.contains(i)) {
                const StoredLine& rest = given_back[i];
                cost = plain_number_text(rest.cost);
                unkept = rest.unkept;
            } else {
                // More goods: a purchase's row takes the difference of the
                // line's two amounts, any other line's the difference at the
                // cost it moves at now.
                std::optional<double> at;
                StockValuation result;
                unkept = stored.unkept;
                const std::optional<double> own_price = line_price(i);
                const double stored_amount = line_amount(stored.quantity, stored.cost);
                const std::optional<double> amount =
                    own_price ? std::optional<double>(line_amount(signed_quantity, *own_price) - stored_amount)
                              : std::nullopt;
                if (!own_cost(at) || !moved(main_table, key, signed_quantity - stored.quantity, at, result, amount))
                    return false;
                cost = plain_number_text(own_price ? *own_price : (stored_amount + result.amount) / signed_quantity);
            }
        } else if (paired >= 0) {
            // Written again unchanged: it keeps the cost and source it moved at.
            const StoredLine& stored = removed[paired];
            cost = plain_number_text(stored.cost);
            unkept = stored.unkept;
        } else if (moves && carries_cost(kind)) {
            // Goods moved from one stock row into another take their value with them.
            const bool out = direction == kDirectionOut;
            const QString& issuing = out ? main_table : linked_table;
            const QString& receiving = out ? linked_table : main_table;
            const auto row_key = [&](const QString& table) { return table == kStaffStockTable ? holding_key : key; };
            std::optional<double> carried;
            StockValuation result;
            if (is_stock_table(issuing)) {
                if (!moved(issuing, row_key(issuing), -quantity, std::nullopt, result))
                    return false;
                carried = result.cost;
            } else {
                if (!read_issued_cost(target.document_id, kind, part, cost))
                    return false;
                carried = text_to_number(cost);
            }
            if (is_stock_table(receiving) && !moved(receiving, row_key(receiving), quantity, carried, result))
                return false;
            cost = plain_number_text(*carried);
        } else if (moves) {
            // A repair order's part the staff member holds leaves his holding.
            const QString& line_table = held_table.isEmpty() ? main_table : held_table;
            // A purchase moves at its price, sold goods coming back at the cost
            // they left at; anything else at the row's price.
            std::optional<double> at;
            if (!own_cost(at))
                return false;
            StockValuation result;
            if (is_stock_table(line_table)) {
                if (!moved(line_table, line_table == kStaffStockTable ? holding_key : key, signed_quantity, at, result))
                    return false;
            } else if (is_stock_table(linked_table)
                       && !moved(linked_table, key, -signed_quantity, at, result)) {
                return false;
            }
            cost = plain_number_text(line_price(i) ? price : result.cost);
        } else if (!read_line_cost(posted, part, target.warehouse_id, unit_price, cost)) {
            return false;
        }
        const FieldValues line{
            {QStringLiteral("DJID"), target.document_id},
            {QStringLiteral("RQ"), target.date},
            {QStringLiteral("BH"), document_number},
            {QStringLiteral("DWID"), counterparty},
            {QStringLiteral("TDWID"), partner},
            {QStringLiteral("TYGID"), staff},
            {QStringLiteral("TPPID"), parties[2]},
            {QStringLiteral("TDWJSID"), parties[3]},
            {QStringLiteral("ZHID"), target.account_id},
            {QStringLiteral("YGID"), target.staff_id},
            {QStringLiteral("KFID"), target.warehouse_id},
            {QStringLiteral("PJID"), part},
            {QStringLiteral("SH"), QStringLiteral("2")},
            {QStringLiteral("ZDYG"), g_operator_name},
            {QStringLiteral("ZDRQ"), entered_at},
            {QStringLiteral("KID"), target.kind_id},
            {QStringLiteral("GDID"), target.link_id},
            {QStringLiteral("GDBH"), target.link_number},
            {QStringLiteral("SL"), counts ? signed_text : QString()},
            {QStringLiteral("XSL"), counts ? QString() : signed_text},
            {QStringLiteral("DJ"), unit_price},
            {QStringLiteral("JE"), counts ? money_text(signed_quantity * price) : QStringLiteral("0")},
            {QStringLiteral("CBDJ"), cost},
            {QStringLiteral("CBTZ"), moves && !is_zero(round_money(unkept)) ? plain_number_text(round_money(unkept)) : QString()},
            {QStringLiteral("ZT"), state},
            {QStringLiteral("JJRK"), mark},
            {QStringLiteral("KCB"), held_table},
            {QStringLiteral("YGKFID"),
             holding_key.warehouse_id == target.warehouse_id ? QString() : holding_key.warehouse_id},
        };
        if (!save_record(QStringLiteral("wxmx"), line, QString()))
            return false;
        // A pending line is kept for the operator but moves nothing yet.
        if (state == QString::fromUtf16(kPendingLineState))
            continue;
        if (text_to_number(partner) > 0.0000001
            && !record_price_history(part, partner, kind_id(kind), target.date, unit_price))
            return false;
    }
    return true;
}

} // namespace

bool write_detail_lines(DataGrid& grid, const DetailLineTarget& target, int state_from_grid,
                        const QStringList& fields, DocumentKind& kind, int keep_kind, const QString& state_marker,
                        const QString& stock_direction_override)
{
    if (!stock_direction_override.isEmpty() && stock_direction_override != kDirectionIn
        && stock_direction_override != kDirectionOut)
        return refuse_write(QStringLiteral("no such stock direction: ") + stock_direction_override);
    const bool state_in_grid = state_from_grid == 1;
    QStringList needed{QStringLiteral("SL"), QStringLiteral("DJ"), QStringLiteral("JE")};
    if (state_in_grid)
        needed << QStringLiteral("JJRK") << QStringLiteral("ZT");
    QList<int> columns;
    for (const QString& field : needed) {
        const int c = static_cast<int>(fields.indexOf(field));
        if (c <= 0 || c >= grid.columnCount())
            return refuse_write(QStringLiteral("the detail grid has no column ") + field);
        columns << c;
    }
    const int amount_column = columns[2];
    const int key_column = grid.last_column();

    QList<DetailRow> rows;
    QList<int> grid_rows;
    for (int r = 1; r <= grid.last_row(); ++r) {
        const QString part = grid.cell_text(r, key_column);
        if (part.isEmpty())
            continue;
        DetailRow row{part, grid.cell_text(r, columns[0]), grid.cell_text(r, columns[1])};
        row.row = r;
        if (state_in_grid) {
            row.state = grid.cell_text(r, columns[4]);
            row.old_part = grid.is_checked(r, columns[3]);
        }
        rows << row;
        grid_rows << r;
    }
    return write_rows(rows, target, state_in_grid, kind, keep_kind, state_marker, stock_direction_override,
                      [&](qsizetype i, const QString& amount) { grid.set_cell_text(grid_rows[i], amount_column, amount); });
}

bool write_detail_rows(const QList<DetailRow>& rows, const DetailLineTarget& target, DocumentKind& kind,
                       int keep_kind)
{
    QList<DetailRow> with_parts;
    for (const DetailRow& row : rows)
        if (!row.part_id.isEmpty())
            with_parts << row;
    return write_rows(with_parts, target, true, kind, keep_kind, QString(), QString(), {});
}

bool plan_line_sources(const QList<DetailRow>& rows, const DetailLineTarget& target, const DocumentKind& kind,
                       const QList<StoredLine>& stored, QList<LineSource>& sources)
{
    QList<StoredLine> replaced;
    for (const StoredLine& line : stored)
        if (replaced_by_write(line, target.kind_id, false))
            replaced << line;
    WritePlan plan;
    if (!plan_write(rows, replaced, kind, kind, target.kind_id, target.warehouse_id,
                    target.party_ids.section(QLatin1Char('|'), 1, 1), true, false, plan))
        return false;
    sources = plan.sources;
    return true;
}
