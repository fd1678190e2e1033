#pragma once
// What the saves of the numbered master records (parts, warehouses) share: the
// duplicate-number test and the one transaction of insert and counter.

#include "storage/database.h"

#include <QString>

// True when another record of the table than own_id holds the number: the
// question of number_is_duplicate has been asked and, on OK, the number replaced
// by the automatic one. The save stops either way.
bool master_number_refused(const QString& table, QString& number, const QString& own_id);

// In one transaction: a new record (empty id) gets its number checked (another
// copy may have taken it: then the next free one, which number receives), is
// inserted, the table's counter (klb row of KMC = table) raised by one, and id
// receives the new ID; an existing one is updated. BEGIN and COMMIT are checked; any failure rolls back
// after its error box and leaves the database as before. True only after COMMIT.
bool store_numbered_record(const QString& table, FieldValues values, QString& id, QString& number);

// Deletes a master record after check_record_unreferenced (field: PJID, KFID)
// has passed and the operator has said Yes to "是否确认删除数据？"; a failed
// delete shows the error box of the table. True when the row was deleted.
bool delete_master_record(const QString& table, const QString& reference_field, const QString& id);
