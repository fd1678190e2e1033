#pragma once
// Warehouse records (kfsj) without any window: the list query and the save.

#include <QString>

// One warehouse as the warehouse window writes it.
struct WarehouseRecord {
    QString number;     // BH
    QString name;       // MC
    QString keeper;     // LXR: the keeper's name as the combo shows it
    QString keeper_id;  // YGID: "-1" when no keeper is chosen
    QString address;    // LXDZ
    QString phone;      // DH
    QString remark;     // BZ
    bool stopped = false;  // XS
};

// "select * from kfsj ... order by ID": every warehouse, or the active ones.
QString warehouse_list_sql(bool include_stopped);

// Stores the warehouse: refuses an empty name ("请添加名称！") and a number
// another warehouse holds (number_is_duplicate's question; on OK the record
// receives the automatic number), then in one transaction inserts the row and
// raises the kfsj counter, or updates the row of warehouse_id. An empty
// warehouse_id means a new warehouse and receives its ID.
bool save_warehouse(WarehouseRecord& warehouse, QString& warehouse_id);
