/*
 * Deletes a record by ID only after check_record_unreferenced and an optional caller test pass,
 * running the checks and the delete in one checked transaction so a reference saved in between is
 * seen; both overloads go through delete_checked.
 */
#include "app_frame/unreferenced_delete.h"

#include "app_frame/stored_records.h"
#include "storage/database.h"

namespace {

bool delete_checked(const QString& table, const QString& field, const QString& id, const QString& extra_condition,
                    int* deleted, const std::function<bool()>& also_unused)
{
    // Zeroed first, so a refusal or an error leaves 0 in the caller's count.
    if (deleted)
        *deleted = 0;
    // The table name is joined into the SQL text, so only an identifier is accepted.
    if (!is_sql_identifier(table)) {
        g_database.set_error(QStringLiteral("invalid name: ") + table);
        return show_db_error(table, QStringLiteral("数据删除出错啦！"));
    }
    int count = 0;
    const bool done = run_checked_transaction(table, QStringLiteral("数据删除出错啦！"), [&] {
        if (!check_record_unreferenced(field, id) || (also_unused && !also_unused()))
            return false;
        if (!g_database.execute(QStringLiteral("delete from ") + table + QStringLiteral(" where ID=?") + extra_condition,
                                {id}))
            return show_db_error(table, QStringLiteral("数据删除出错啦！"));
        count = g_database.changes();
        return true;
    });
    // The row count is handed out only when the transaction completed.
    if (done && deleted)
        *deleted = count;
    return done;
}

} // namespace

bool delete_unreferenced_record(const QString& table, const QString& field, const QString& id,
                                const QString& extra_condition, int* deleted)
{
    return delete_checked(table, field, id, extra_condition, deleted, {});
}

bool delete_unreferenced_record(const QString& table, const QString& field, const QString& id,
                                const std::function<bool()>& also_unused)
{
    return delete_checked(table, field, id, QString(), nullptr, also_unused);
}
