#include "repair_intake/order_part_sources.h"

#include "app_frame/stored_records.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"
#include "storage/database.h"

#include <algorithm>
#include <cmath>


namespace {

QString shown_name(const RepairOrderForm& form, const QString& column, const QString& table)
{
    const QString shown = form.shown.value(column);
    return shown.isEmpty() ? read_field_by_key(table, QStringLiteral("MC"), form.fields.value(column)) : shown;
}

} // namespace

HoldingWalk::HoldingWalk(const RepairOrderForm& form, const QString& stored_order_id)
    : form_(form), stored_order_id_(stored_order_id)
{
}

namespace {

bool is_used_row(const OrderPartRow& row)
{
    return !row.part_id.isEmpty() && row.state() == QString::fromUtf16(kLineUsed);
}

// A used row as the line writer keys it: the order's lines are of the repair
// kind ("1"), out of the order's warehouse, for its parts staff member.
LineKey row_key(const RepairOrderForm& form, const OrderPartRow& row)
{
    return {QStringLiteral("1"), row.part_id, form.field("KFID"), form.field("YJYGID"), row.cell("DJ"),
            row.old_part ? QStringLiteral("真") : QStringLiteral("假"), false, -text_to_number(row.cell("SL"))};
}

} // namespace

bool HoldingWalk::prepare()
{
    prepared_ = true;
    if (is_record_id(stored_order_id_)) {
        if (!read_stored_lines(stored_order_id_, stored_, QString::fromUtf16(kLineConfirmed)))
            return false;
        stored_.removeIf([](const StoredLine& line) { return line.kind_id != QLatin1String("1"); });
    }
    QList<LineKey> keys;
    QList<int> rows;
    for (int i = 0; i < form_.parts.size(); ++i)
        if (is_used_row(form_.parts[i])) {
            keys << row_key(form_, form_.parts[i]);
            rows << i;
        }
    // The order's lines move one row of their kind's own: a row whose quantity
    // alone changed keeps its stored line's source.
    const QList<int> pairs = pair_stored_lines(stored_, keys, {}, [](const QString&) { return true; }).stored;
    for (int k = 0; k < pairs.size(); ++k)
        if (pairs[k] >= 0)
            paired_.insert(rows[k], pairs[k]);
    // What the stored lines no row keeps took from the holding comes back to
    // the rows they left.
    for (int i = 0; i < stored_.size(); ++i) {
        const StoredLine& line = stored_[i];
        if (line.table == kStaffStockTable && line.state != QString::fromUtf16(kLinePending)
            && !pairs.contains(i))
            given_back_[line.part_id][line.holding_warehouse_id.isEmpty() ? line.warehouse_id
                                                                       : line.holding_warehouse_id] +=
                std::fabs(line.quantity);
    }
    return true;
}

bool HoldingWalk::takes_from_holding(int row_index, bool& from_holding)
{
    from_holding = false;
    if (!prepared_ && !prepare())
        return false;
    const OrderPartRow& row = form_.parts[row_index];
    if (!is_used_row(row))
        return true;
    if (paired_.contains(row_index)) {
        from_holding = stored_[paired_.value(row_index)].table == kStaffStockTable;
        return true;
    }
    const QString staff = form_.field("YJYGID");
    const double quantity = text_to_number(row.cell("SL"));
    if (!is_record_id(staff) || quantity <= kStockQuantityEpsilon)
        return true;
    auto held = held_.find(row.part_id);
    if (held == held_.end()) {
        QList<HeldRow> rows;
        if (!read_held_rows(row.part_id, staff, rows))
            return false;
        const QHash<QString, double> back = given_back_.value(row.part_id);
        for (auto it = back.begin(); it != back.end(); ++it) {
            auto found = std::find_if(rows.begin(), rows.end(),
                                      [&](const HeldRow& r) { return r.warehouse_id == it.key(); });
            if (found == rows.end())
                rows << HeldRow{it.key(), it.value()};
            else
                found->quantity += it.value();
        }
        held = held_.insert(row.part_id, rows);
    }
    const HoldingPick pick = pick_holding_row(*held, form_.field("KFID"), quantity);
    if (pick.warehouse_id.isEmpty())
        return true;
    from_holding = true;
    for (HeldRow& r : *held)
        if (r.warehouse_id == pick.warehouse_id)
            r.quantity -= quantity;  // the rows after take from what is left
    return true;
}

QString warehouse_source_text(const QString& warehouse_name)
{
    return warehouse_name;
}

QString holding_source_text(const QString& staff_name)
{
    return staff_name + QStringLiteral("持有");
}

bool part_row_sources(const RepairOrderForm& form, QStringList& sources)
{
    sources.clear();
    for (int i = 0; i < form.parts.size(); ++i)
        sources << QString();
    const QString warehouse = form.field("KFID");
    const QString staff = form.field("YJYGID");
    if (!is_record_id(warehouse))
        return true;
    const QString warehouse_text = warehouse_source_text(shown_name(form, QStringLiteral("KFID"), QStringLiteral("kfsj")));
    const QString holding_text = is_record_id(staff)
                                     ? holding_source_text(shown_name(form, QStringLiteral("YJYGID"), QStringLiteral("ygsj")))
                                     : QString();
    // A stored line as it moved its part: KCB names the holding it left.
    const auto stored_source = [](const RecordSet& rs) {
        return rs.text(0) == kStaffStockTable
                   ? holding_source_text(read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), rs.text(1)))
                   : warehouse_source_text(read_field_by_key(QStringLiteral("kfsj"), QStringLiteral("MC"), rs.text(2)));
    };
    const QString stored_lines = QStringLiteral("select KCB, TYGID, KFID, ZT from wxmx where DJID=? and KID='1' ");
    if (form.audit_state == QLatin1String("3")) {
        // Audited: the rows are the stored lines, in their order.
        RecordSet rs;
        if (!rs.open(stored_lines + QStringLiteral("and ZT is not 'DB' order by ID"), {form.order_id}))
            return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据查询失败！"));
        for (int i = 0; i < form.parts.size() && rs.next(); ++i)
            if (rs.text(3) != QString::fromUtf16(kLinePending))
                sources[i] = stored_source(rs);
        return true;
    }
    HoldingWalk walk(form, form.mode == QStringLiteral("修改") ? form.order_id : QString());
    for (int i = 0; i < form.parts.size(); ++i) {
        const OrderPartRow& row = form.parts[i];
        if (row.part_id.isEmpty())
            continue;
        if (row.state() == QString::fromUtf16(kLineConfirmed)) {
            RecordSet rs;
            if (!rs.open(stored_lines + QStringLiteral("and PJID=? and ZT=? order by ID limit 1"),
                         {form.order_id, row.part_id, QString::fromUtf16(kLineConfirmed)}))
                return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据查询失败！"));
            if (rs.next())
                sources[i] = stored_source(rs);
            continue;
        }
        if (row.state() != QString::fromUtf16(kLineUsed) || holding_text.isEmpty())
            continue;
        bool from_holding = false;
        if (!walk.takes_from_holding(i, from_holding))
            return false;
        sources[i] = from_holding ? holding_text : warehouse_text;
    }
    return true;
}
