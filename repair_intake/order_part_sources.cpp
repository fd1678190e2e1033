/*
 * Works out, for each part row of a repair order form, the text naming the stock the part comes
 * from. Warehouse and staff names come from the form's shown texts, else from the MC of their
 * records. Stored wxmx lines of the order decide audited and confirmed rows, while used rows
 * follow plan_order_part_sources, the routine the save also follows. The result lines up index by
 * index with form.parts.
 */
#include "repair_intake/order_part_sources.h"

#include "app_frame/stored_records.h"
#include "documents/posting_rules.h"
#include "repair_intake/repair_order_save.h"
#include "storage/database.h"

namespace {

// Gives the name the form already shows for the column, or when that is empty the MC of the record
// in the table keyed by the column's field value, e.g. the KFID warehouse's name read from kfsj.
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
    // One empty text per row is filled in first, so every early return still hands back a list the
    // size of form.parts.
    for (int i = 0; i < form.parts.size(); ++i)
        sources << QString();
    const QString warehouse = form.field("KFID");
    const QString staff = form.field("YJYGID");
    // With no warehouse chosen no row gets a source, whatever the staff field holds.
    if (!is_record_id(warehouse))
        return true;
    const QString warehouse_text = warehouse_source_text(shown_name(form, QStringLiteral("KFID"), QStringLiteral("kfsj")));
    // An empty holding text, when no staff member is chosen, also skips the plan and the used rows
    // below.
    const QString holding_text = is_record_id(staff)
                                     ? holding_source_text(shown_name(form, QStringLiteral("YJYGID"), QStringLiteral("ygsj")))
                                     : QString();
    // A stored line as it moved its part: KCB names the holding it left.
    const auto stored_source = [](const RecordSet& rs) {
        // Columns 0, 1 and 2 are KCB, TYGID and KFID of the selects below: a line whose KCB is the
        // staff stock table shows as that staff member's holding, any other as the warehouse it
        // names.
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
        // Rows and stored lines are paired by position, and the loop ends when either runs out; a
        // pending line leaves its row's text empty.
        for (int i = 0; i < form.parts.size() && rs.next(); ++i)
            if (rs.text(3) != QString::fromUtf16(kLinePending))
                sources[i] = stored_source(rs);
        return true;
    }
    QList<LineSource> planned;
    if (!holding_text.isEmpty() && !plan_order_part_sources(form, planned))
        return false;
    for (int i = 0; i < form.parts.size(); ++i) {
        const OrderPartRow& row = form.parts[i];
        if (row.part_id.isEmpty())
            continue;
        if (row.state() == QString::fromUtf16(kLineConfirmed)) {
            RecordSet rs;
            // A confirmed row takes the first confirmed stored line of its part, so two confirmed
            // rows of one part show the same source.
            if (!rs.open(stored_lines + QStringLiteral("and PJID=? and ZT=? order by ID limit 1"),
                         {form.order_id, row.part_id, QString::fromUtf16(kLineConfirmed)}))
                return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据查询失败！"));
            if (rs.next())
                sources[i] = stored_source(rs);
            continue;
        }
        if (row.state() != QString::fromUtf16(kLineUsed) || holding_text.isEmpty())
            continue;
        // planned.value(i) gives a default LineSource when the plan has fewer entries than the
        // rows; unless that default names the staff stock table, such a row shows the warehouse.
        sources[i] = planned.value(i).table == kStaffStockTable ? holding_text : warehouse_text;
    }
    return true;
}
