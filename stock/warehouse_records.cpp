/*
 * Builds the warehouse list query and stores one warehouse. The name and then the number are
 * checked before the form's fields become kfsj columns for store_numbered_record.
 */
#include "stock/warehouse_records.h"

#include "app_frame/prompt.h"
#include "stock/master_records.h"
#include "storage/database.h"

namespace {

const QString kWarehouses = QStringLiteral("kfsj");

} // namespace

QString warehouse_list_sql(bool include_stopped)
{
    // Without stopped rows, XS <> '真' filters them out; ordering by ID lists rows in insertion
    // order.
    return QStringLiteral("select * from kfsj") + (include_stopped ? QString() : QStringLiteral(" where XS <> '真'"))
           + QStringLiteral(" order by ID");
}

bool save_warehouse(WarehouseRecord& warehouse, QString& warehouse_id)
{
    if (warehouse.name.isEmpty()) {
        show_message(QStringLiteral("请添加名称！"));
        return false;
    }
    // Checked after the name, so an empty name never reaches the number question; warehouse.number
    // may come back changed.
    if (master_number_refused(kWarehouses, warehouse.number, warehouse_id))
        return false;
    const FieldValues values{
        {QStringLiteral("BH"), warehouse.number},
        {QStringLiteral("MC"), warehouse.name},
        {QStringLiteral("LXR"), warehouse.keeper},
        {QStringLiteral("YGID"), warehouse.keeper_id},
        {QStringLiteral("LXDZ"), warehouse.address},
        {QStringLiteral("DH"), warehouse.phone},
        {QStringLiteral("BZ"), warehouse.remark},
        {QStringLiteral("XS"), warehouse.stopped ? QStringLiteral("真") : QStringLiteral("假")},
    };
    return store_numbered_record(kWarehouses, values, warehouse_id, warehouse.number);
}
