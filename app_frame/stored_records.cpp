// The record helpers of the windows over g_database, and the database's error
// box: what storage/database.h reads and writes, shown to the operator when it
// fails.

#include "app_frame/stored_records.h"

#include "app_frame/keeping_roads.h"
#include "app_frame/operator_guard.h"
#include "app_frame/outcome_box.h"
#include "app_frame/prompt.h"
#include "storage/disk_space.h"
#include "storage/environment_faults.h"
#include "storage/id_high_water.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"
#include "storage/record_update.h"
#include "storage/schema_upgrade.h"

#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

namespace {

// Table and field names that reach SQL text come from the program itself; still,
// refuse anything that is not a plain name.
bool names_ok(const QString& table, const QString& field = QStringLiteral("ID"))
{
    if (is_sql_identifier(table) && is_sql_identifier(field))
        return true;
    g_database.set_error(QStringLiteral("invalid name: ") + table + QLatin1Char('.') + field);
    return false;
}

QString first_value(RecordSet& rs, int column)
{
    return rs.next() ? rs.text(column) : QString();
}

} // namespace

bool open_system_database()
{
    // Nothing beside the file is looked at while another copy starts on it.
    const DatabaseStartHold hold;
    if (!hold.held())
        return false;
    // The program never writes a log beside its database: one there is
    // another file's, and goes before SQLite could take it in. SQLite looks
    // for it beside the file a link names, and so does the guard.
    if (!set_aside_foreign_logs(resolved_database_path()))
        return false;
    // The shared lock of a running copy, which a restore elsewhere waits for.
    QString refusal;
    if (hold_database_use_lock(&refusal) && g_database.open(database_file_path()))
        return true;
    show_message(refusal.isEmpty() ? QStringLiteral("数据连接失败！") : refusal);
    return false;
}

void show_database_busy()
{
    show_message(database_busy_message());
}

bool database_replaced_refused()
{
    if (!g_database.file_replaced())
        return false;
    show_message(QStringLiteral("数据库文件已被替换（可能在其他电脑上恢复了备份），请退出并重新启动本程序！"));
    return true;
}

bool execute_or_show_error(const QString& sql, const QVariantList& params, const QString& context,
                           const QString& message)
{
    return g_database.execute(sql, params) || show_db_error(context, message);
}

bool update_stored_record(const QString& sql, const QVariantList& params, const QString& context,
                          const QString& message)
{
    if (!execute_or_show_error(sql, params, context, message))
        return false;
    if (g_database.changes() > 0)
        return true;
    show_message(record_deleted_message());
    return false;
}

bool show_db_error(const QString& context, const QString& message)
{
    return show_db_error(context, message, kWriteRoomBytes);
}

bool show_db_error(const QString& context, const QString& message, quint64 room_needed)
{
    show_outcome(database_error_outcome(g_database, context, message, room_needed));
    return false;
}

bool run_checked_transaction(const QString& context, const QString& message, const std::function<bool()>& writes)
{
    if (database_replaced_refused())
        return false;
    // Boxes wait for the end of the transaction: none keeps the database locked.
    HeldMessages held;
    if (!g_database.begin_transaction())
        return show_db_error(context, message);  // silent when the write guard refused
    const bool written = writes();
    if (!written || !g_database.commit_transaction()) {
        if (written)
            show_db_error(context, message);
        g_database.rollback_transaction();
        return false;
    }
    return true;
}

QString read_field_value(const QString& table, const QString& field, QString& condition)
{
    normalize_condition(condition);
    RecordSet rs;
    if (!names_ok(table, field)
        || !rs.open(QStringLiteral("select ID,") + field + QStringLiteral(" from ") + table + condition)) {
        show_db_error(table, QStringLiteral("数据查询失败！"));
        return {};
    }
    return first_value(rs, 1);
}

QString read_field_by_key(const QString& table, const QString& field, const QString& value, const QString& key)
{
    const QString k = key.isEmpty() ? QStringLiteral("ID") : key;
    RecordSet rs;
    if (!names_ok(table, field) || !names_ok(table, k)
        || !rs.open(QStringLiteral("select id,%1 from %2 where %3 =?").arg(field, table, k), {value})) {
        show_db_error(table, QStringLiteral("数据查询失败！"));
        return {};
    }
    return first_value(rs, 1);
}

QString read_setting(const QString& key, const QString& fallback)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select SZ from sysinfo where BH = ? order by ID"), {key})) {
        show_db_error(QStringLiteral("sysinfo"), QStringLiteral("数据查询失败！"));
        return {};
    }
    return rs.next() ? rs.text(0) : fallback;
}

bool setting_is_on(const QString& key)
{
    return read_setting(key) == QStringLiteral("真");
}

bool save_record(const QString& table, const FieldValues& values, const QString& id)
{
    const bool update = id_value(id) != 0;
    QStringList names;
    QVariantList params;
    bool ok = names_ok(table);
    for (const auto& [name, value] : values) {
        ok = ok && names_ok(table, name) && g_database.table_has_column(table, name);
        names << name;
        params << (value.isNull() ? QVariant(QString()) : value);
    }
    if (!ok)
        g_database.set_error(QStringLiteral("no such column in ") + table + QStringLiteral(": ")
                             + names.join(QLatin1Char(',')));
    if (update) {
        QStringList sets;
        for (const QString& n : names)
            sets << n + QStringLiteral("=?");
        params << id;
        if (!ok)
            return show_db_error(table, QStringLiteral("数据更新出错啦！"));
        return update_stored_record(QStringLiteral("update ") + table + QStringLiteral(" set ")
                                        + sets.join(QLatin1Char(',')) + QStringLiteral(" where ID=?"),
                                    params, table, QStringLiteral("数据更新出错啦！"));
    }
    if (!ok || !insert_record(table, values))
        return show_db_error(table, QStringLiteral("数据新增出错啦！"));
    return true;
}

bool has_child_codes(const QString& table, const QString& code)
{
    RecordSet rs;
    if (!names_ok(table)
        || !rs.open(QStringLiteral("select ID from ") + table
                        + QStringLiteral(" where BH like ? escape '\\' and BH <> ?"),
                    {like_escape(code) + QLatin1Char('%'), code})) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return false;
    }
    return rs.next();
}

int count_other_records(const QString& table, const QString& own_id, QString& condition)
{
    normalize_condition(condition);
    RecordSet rs;
    if (!names_ok(table) || !rs.open(QStringLiteral("select ID from ") + table + condition)) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return 0;
    }
    if (own_id.isEmpty())
        return rs.rewind_and_count();
    const qint64 own = id_value(own_id);
    int n = 0;
    while (rs.next())
        if (rs.integer(0) != own)
            ++n;
    return n;
}

QString sum_quantity_or_amount(const QString& table, const QString& condition, int which)
{
    RecordSet rs;
    if (!names_ok(table)
        || !rs.open(QStringLiteral("select sum(Qty) as sl , sum(Price) as jg from ") + table
                    + QStringLiteral(" where ") + condition)) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return {};
    }
    if (!rs.next())
        return {};
    return rs.text(which == 1 ? QStringLiteral("jg") : QStringLiteral("sl"));
}

bool check_record_unreferenced(const QString& field, const QString& id)
{
    // The draft rows of cancel-audited vouchers keep their accounts and partners too.
    // A payroll row and a clock-in name their staff member as well.
    static const char* const tables[] = {"wxsj", "wxmx", "djfygl", "sfkmx", "qc", "wxyg", "ygpjkc", "pjkc",
                                         "cg_djfygl", "cg_sfkmx", "gzmx", "kqdk"};
    // A field that is not a plain name cannot be checked: refuse.
    bool referenced = !is_sql_identifier(field);
    for (const char* t : tables) {
        if (referenced)
            break;
        const QString table = QLatin1String(t);
        // A table without the column cannot name the record; skip it.
        if (!g_database.table_has_column(table, field))
            continue;
        QString sql = QStringLiteral("select ID from %1 where %2=?").arg(table, field);
        QVariantList params{id};
        if (field == QLatin1String("DWID")) {
            if (g_database.table_has_column(table, QStringLiteral("JSDWID"))) {
                sql += QStringLiteral(" or JSDWID=?");
                params << id;
            }
        }
        RecordSet rs;
        // Any other failure counts as a reference: better to refuse a delete than
        // to allow one we could not check.
        if (!rs.open(sql + QStringLiteral(" limit 1"), params) || rs.next())
            referenced = true;
    }
    if (referenced) {
        show_message(QStringLiteral("此记录还有相关数据，不能删除或设置期初！"));
        return false;
    }
    return true;
}

bool database_disk_has_room(Connection& db, quint64 needed)
{
    return show_outcome(database_room_outcome(db, needed));
}

void compact_database()
{
    const FileGate gate;
    if (!gate.passed())
        return;
    const quint64 needed = compact_room_needed(g_database);
    if (!database_disk_has_room(g_database, needed))
        return;
    // VACUUM moves the schema's cookie on, though the schema stays as it was:
    // a file whose schema was found current keeps that mark, so that the next
    // start does not compare every kept table.
    const bool marked = schema_marked_current(g_database);
    // "完成！" only when the file was compacted; a failure shows the error box.
    if (g_database.compact()) {
        if (marked)
            mark_schema_if_current(g_database);
        show_message(QStringLiteral("完成！"));
    }
    else
        show_db_error(QStringLiteral("qz_data.wdb"), QStringLiteral("收缩数据库失败！"), needed);
}

