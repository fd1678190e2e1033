#include "documents/detail_lines.h"

#include "app_frame/data_grid.h"
#include "app_frame/database.h"
#include "app_frame/datetime.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"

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

// The cost of the goods at the row a line of a cost-carrying kind takes them
// from: the warehouse row that issues them (a loan, a transfer's first set; for a
// transfer's receiving set the warehouse they leave), or the staff member's
// holding of the part that a return empties (its row in that warehouse first,
// else any of the staff member's rows of the part that has a cost). "0" when
// the issuing row has no cost.
bool read_carried_cost(const DocumentKind& posted, const QString& part_id, const QString& warehouse_id,
                       const QString& issuing_warehouse_id, const QString& staff_id, QString& cost)
{
    bool ok = true;
    const bool out = stock_direction(posted) == kDirectionOut;
    const QString& issuing_table = out ? main_stock_table(posted) : linked_stock_table(posted);
    if (issuing_table == kStaffStockTable)
        ok = read_first(kStaffStockTable,
                        QStringLiteral("select Price from ygpjkc where PJID=? and YGID=? and abs(Price)>1e-7 "
                                       "order by KFID=? desc, ID limit 1"),
                        {part_id, staff_id, warehouse_id}, cost);
    else
        ok = read_first(kStockTable, QStringLiteral("select Price from pjkc where PJID=? and KFID=? limit 1"),
                        {part_id, out || issuing_table == kStockTable ? warehouse_id : issuing_warehouse_id}, cost);
    if (ok && is_zero(text_to_number(cost)))
        cost = QStringLiteral("0");
    return ok;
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

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DetailRow& row = rows[i];
        const QString& part = row.part_id;
        QString state;
        QString mark;
        if (state_in_grid) {
            state = row.state;
            mark = row.old_part ? QStringLiteral("真") : QStringLiteral("假");
        } else if (state_marker == QLatin1String("DB")) {
            state = QStringLiteral("DB");
        }

        const double quantity = text_to_number(row.quantity);
        const QString& unit_price = row.price;
        const double price = text_to_number(unit_price);
        if (amount_written)
            amount_written(i, money_text(quantity * price));
        const double signed_quantity = direction == kDirectionOut ? -quantity : quantity;
        const QString signed_text = plain_number_text(signed_quantity);

        const bool moves = counts && state != QString::fromUtf16(kPendingLineState);
        const StockRowKey key{part, target.warehouse_id, staff};
        const bool carried = carries_cost(kind);
        const bool second_set = state == QLatin1String("DB");
        QString held_table;
        QString cost;
        // The cost the stock row moves at when it is not its own price: a
        // holding's, or one known already.
        QString moved_cost;
        // The staff member's holding row the line moves, when it is not the
        // one of the line's warehouse: a holding is his wherever he took it.
        StockRowKey holding_key = key;
        if (carried && moves) {
            // Goods moved from one stock row into another take their value with them.
            const bool out = direction == kDirectionOut;
            const QString& issuing = out ? main_table : linked_table;
            const QString& receiving = out ? linked_table : main_table;
            if (issuing == kStaffStockTable && !is_old_part_kind(posted)
                && !holding_warehouse(key, quantity, holding_key.warehouse_id))
                return false;
            const auto row_key = [&](const QString& table) { return table == kStaffStockTable ? holding_key : key; };
            if (is_stock_table(issuing)) {
                // A line leaving a holding carries the holding's cost at every
                // save; goods leaving a warehouse move again at the cost they
                // moved at before.
                QString wanted;
                if (issuing != kStaffStockTable
                    && !known_line_cost(target.document_id, posted, issuing, key, second_set, target.link_id,
                                        target.link_number, wanted))
                    return false;
                if (!move_carried_goods_out(issuing, row_key(issuing), quantity, posted, wanted, cost))
                    return false;
            } else if (!read_issued_cost(target.document_id, kind, part, cost)) {
                return false;
            }
            if (is_stock_table(receiving) && !move_carried_goods_in(receiving, row_key(receiving), quantity, posted, cost))
                return false;
            if (issuing == kStaffStockTable && !is_old_part_kind(posted)
                && !staff_holding_suffices(int(i) + 1, holding_key))
                return false;
        } else {
            // A repair order's part the staff member holds leaves his holding, at its cost.
            if (moves && !holding_table_for(posted, key, quantity, held_table, 0, &cost, &holding_key.warehouse_id))
                return false;
            if (!held_table.isEmpty())
                moved_cost = cost;
            if (held_table.isEmpty()
                && (carried ? !read_carried_cost(posted, part, target.warehouse_id, target.issuing_warehouse_id, staff,
                                                 cost)
                            : !read_line_cost(posted, part, target.warehouse_id, unit_price, cost)))
                return false;
            // Goods whose cost is known already (written again by a save, or sold
            // goods coming back) move at that cost; a holding's at its own.
            if (moves && held_table.isEmpty()) {
                QString known;
                if (!known_line_cost(target.document_id, posted, main_table, key, second_set, target.link_id,
                                     target.link_number, known))
                    return false;
                if (!known.isEmpty())
                    cost = moved_cost = known;
            }
        }
        const QString line_table = held_table.isEmpty() ? main_table : held_table;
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
        if (counts && !carried) {
            const StockRowKey line_key = line_table == kStaffStockTable ? holding_key : key;
            if (is_stock_table(line_table)
                && !update_stock_level(line_table, signed_text, unit_price, line_key, posted, moved_cost))
                return false;
            if (is_stock_table(linked_table)
                && !update_stock_level(linked_table, plain_number_text(-signed_quantity), unit_price, key, posted,
                                       moved_cost))
                return false;
            // Goods taken from a staff member's holding: no more than he holds.
            const bool takes_from_holding = (line_table == kStaffStockTable && signed_quantity < -1e-7)
                                            || (linked_table == kStaffStockTable && signed_quantity > 1e-7);
            if (takes_from_holding && !is_old_part_kind(posted)
                && !staff_holding_suffices(int(i) + 1, line_table == kStaffStockTable ? line_key : key))
                return false;
        }
        if (text_to_number(partner) > 0.0000001
            && !record_price_history(part, partner, kind_id(kind), target.date, unit_price))
            return false;
    }
    // A loan the save lowered or removed may not leave the staff member's
    // holding below zero.
    return lowered_holdings_suffice(target.document_id);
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
