/*
 * Implements the write guard by reading a row's SH and XGBJ into a LoadedRecord and comparing them
 * with what a form kept. read_state is the one reader behind every function here. record_unchanged
 * compares with it before the writes, and step_change_stamp moves XGBJ on and then reads the row
 * again so the caller holds the new values. run_guarded_write chains the check, the writes and the
 * step inside run_checked_transaction, and replaces the caller's LoadedRecord only when the whole
 * transaction succeeds.
 */
#include "documents/write_guard.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

namespace {

const QString kStateColumn = QStringLiteral("SH");
const QString kStampColumn = QStringLiteral("XGBJ");
const QString kAudited = QStringLiteral("3");

bool has_state(const QString& table)
{
    return g_database.table_has_column(table, kStateColumn);
}

bool has_stamp(const QString& table)
{
    return g_database.table_has_column(table, kStampColumn);
}

// "select <SH>,<XGBJ> from <table> where ID=?" with 0/'' for what the table lacks.
QString state_query(const QString& table)
{
    // A table lacking SH reads as '' and one lacking XGBJ as 0, so a missing column always
    // compares equal in record_unchanged; coalesce makes a NULL column compare the same as an
    // empty or zero one.
    return QStringLiteral("select %1,%2 from %3 where ID=? limit 1")
        .arg(has_state(table) ? QStringLiteral("coalesce(SH,'')") : QStringLiteral("''"),
             has_stamp(table) ? QStringLiteral("coalesce(XGBJ,0)") : QStringLiteral("0"), table);
}

// Reads the row's state and stamp into record; false when the query fails.
bool read_state(LoadedRecord& record)
{
    // Reset first, so a failed query or a missing row leaves found false, an empty state and stamp
    // 0 instead of the old values.
    record.found = false;
    record.audit_state.clear();
    record.stamp = 0;
    // The table name is pasted into the SQL text, so a name that is not an identifier is refused
    // with a database error before any query runs.
    if (!is_sql_identifier(record.table)) {
        g_database.set_error(QStringLiteral("invalid name: ") + record.table);
        return false;
    }
    RecordSet rs;
    if (!rs.open(state_query(record.table), {record.id}))
        return false;
    if (rs.next()) {
        record.found = true;
        record.audit_state = rs.text(0);
        record.stamp = rs.text(1).toLongLong();
    }
    return true;
}

}  // namespace

QString record_changed_message()
{
    return QStringLiteral("此单已被其他电脑修改或删除，请重新打开！");
}

QString record_changed_message(const QString& table)
{
    if (table == QLatin1String("wxsj") || table == QLatin1String("ts"))
        return record_changed_message();
    return QStringLiteral("此记录已被其他电脑修改或删除，请重新打开！");
}

LoadedRecord loaded_document(const QString& id, const QString& audit_state, qint64 stamp)
{
    return {QStringLiteral("wxsj"), id, audit_state, stamp, !id.isEmpty()};
}

LoadedRecord read_loaded_record(const QString& table, const QString& id)
{
    LoadedRecord record{table, id};
    if (!id.isEmpty())
        read_state(record);
    return record;
}

bool record_unchanged(const LoadedRecord& loaded)
{
    if (loaded.id.isEmpty())
        return true;
    LoadedRecord now{loaded.table, loaded.id};
    if (!read_state(now))
        return show_db_error(loaded.table, QStringLiteral("数据查询失败！"));
    if (now.found && now.audit_state == loaded.audit_state && now.stamp == loaded.stamp)
        return true;
    // Picks the message: a record loaded with SH '' whose row now holds the audited state gets
    // "此单已被其他电脑审核！"; a deleted row or a moved stamp gets the table's changed message.
    const bool audited_since = now.found && now.audit_state == kAudited && loaded.audit_state != kAudited;
    show_message(audited_since ? QStringLiteral("此单已被其他电脑审核！") : record_changed_message(loaded.table));
    return false;
}

bool run_guarded_write(LoadedRecord& loaded, const QString& context, const QString& message,
                       const std::function<bool()>& writes)
{
    // The transaction works on a copy, so a refusal or rollback leaves loaded as it was; it takes
    // next only after the transaction has succeeded.
    LoadedRecord next = loaded;
    if (!run_checked_transaction(context, message,
                                 [&] { return record_unchanged(next) && writes() && step_change_stamp(next); }))
        return false;
    loaded = next;
    return true;
}

bool step_change_stamp(LoadedRecord& loaded)
{
    if (loaded.id.isEmpty())
        return true;
    if (has_stamp(loaded.table)) {
        if (!g_database.execute(QStringLiteral("update ") + loaded.table
                                    + QStringLiteral(" set XGBJ=coalesce(XGBJ,0)+1 where ID=?"),
                                {loaded.id}))
            return show_db_error(loaded.table, QStringLiteral("数据更新出错啦！"));
        // Exactly one changed row proves the row still exists; zero means another computer deleted
        // it between the check and this update.
        if (g_database.changes() != 1) {
            show_message(record_changed_message(loaded.table));
            return false;
        }
    }
    // Read back so loaded carries the stamp just written, for example 6 after 5, which the next
    // save from the same form must then match.
    LoadedRecord now{loaded.table, loaded.id};
    if (!read_state(now))
        return show_db_error(loaded.table, QStringLiteral("数据查询失败！"));
    if (!now.found) {
        show_message(record_changed_message(loaded.table));
        return false;
    }
    loaded = now;
    return true;
}
