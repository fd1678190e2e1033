#pragma once
// The delete of a master record (partner, part, staff member, account,
// warehouse) that no document may name.

#include <QString>

#include <functional>

// Deletes the record (table, ID) in one write that runs
// check_record_unreferenced(field, id) first, so that a document another
// computer saved naming the record since the question is seen: then nothing is
// deleted. extra_condition (SQL beginning " and", no values) narrows the
// delete (a protected row stays); deleted, when given, takes the rows deleted.
// False after a refusal or the error box.
bool delete_unreferenced_record(const QString& table, const QString& field, const QString& id,
                                const QString& extra_condition = QString(), int* deleted = nullptr);
// The same with a further "still used?" test of the record's own (an
// account's sub-accounts) run inside the write before the delete; it shows
// its own refusal and returns false to keep the record.
bool delete_unreferenced_record(const QString& table, const QString& field, const QString& id,
                                const std::function<bool()>& also_unused);
