#include "repair_intake/order_part_sources.h"

#include "app_frame/database.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"

#include <QHash>

namespace {

QString shown_name(const RepairOrderForm& form, const QString& column, const QString& table)
{
    const QString shown = form.shown.value(column);
    return shown.isEmpty() ? read_field_by_key(table, QStringLiteral("MC"), form.fields.value(column)) : shown;
}

} // namespace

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
    // Per part: what the stored order's lines took from the holding (a save
    // gives it back first), less what the rows before take from it.
    QHash<QString, double> held_beside;
    for (int i = 0; i < form.parts.size(); ++i) {
        const OrderPartRow& row = form.parts[i];
        if (row.part_id.isEmpty())
            continue;
        const StockRowKey key{row.part_id, warehouse, staff};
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
        auto extra = held_beside.find(row.part_id);
        if (extra == held_beside.end()) {
            double given_back = 0;
            if (!taken_from_holding(form.mode == QStringLiteral("修改") ? form.order_id : QString(), key, given_back))
                return false;
            extra = held_beside.insert(row.part_id, given_back);
        }
        const double quantity = text_to_number(row.cell("SL"));
        QString table;
        if (!holding_table_for(form.kind, key, quantity, table, *extra))
            return false;
        if (table == kStaffStockTable) {
            *extra -= quantity;
            sources[i] = holding_text;
        } else {
            sources[i] = warehouse_text;
        }
    }
    return true;
}
