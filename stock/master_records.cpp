/*
 * Shared save and delete steps for numbered master records: a duplicate-number check that works
 * through a number box, an insert-or-update in one transaction that hands back the new ID and
 * number only after success, and a delete guarded by a reference check and a confirmation.
 */
#include "stock/master_records.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "app_frame/unreferenced_delete.h"
#include "documents/numbering.h"

#include <QLineEdit>

bool master_number_refused(const QString& table, QString& number, const QString& own_id)
{
    // number_is_duplicate offers its automatic number in a number box.
    QLineEdit box(number);
    const bool duplicate = number_is_duplicate(table, QStringLiteral("BH"), &box, own_id);
    // The box may now hold the automatic number, so the caller's number is read back from it.
    number = box.text();
    return duplicate;
}

bool store_numbered_record(const QString& table, FieldValues values, QString& id, QString& number)
{
    const bool is_new = id.isEmpty();
    QString new_id;
    // The results go into locals, so id and number stay as passed when the transaction fails or
    // rolls back.
    QString claimed = number;
    const bool stored = run_checked_transaction(table, QStringLiteral("数据保存出错啦！"), [&] {
        if (!is_new)
            return save_record(table, values, id);
        if (!insert_numbered_record(table, table, values, new_id))
            return false;
        // The number is read from values after the insert, because a taken number may have been
        // replaced there by the next free one.
        claimed = number_in(values);
        return true;
    });
    if (stored && is_new) {
        id = new_id;
        number = claimed;
    }
    return stored;
}

bool delete_master_record(const QString& table, const QString& reference_field, const QString& id)
{
    if (!check_record_unreferenced(reference_field, id))
        return false;
    if (!ask_question(QStringLiteral("是否确认删除数据？")))
        return false;
    // Asked again inside the delete: another computer may have saved a
    // document with the record since.
    return delete_unreferenced_record(table, reference_field, id);
}
