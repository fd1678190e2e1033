/*
 * Writes one keyed setting in sysinfo: it first looks the key up by BH, then either updates the SZ
 * of that key or inserts a new row with the key, value and description. A failed lookup stops
 * before any write.
 */
#include "admin/setting_key.h"

#include "app_frame/stored_records.h"
#include "storage/database.h"
#include "storage/id_high_water.h"

namespace {

const QString kTable = QStringLiteral("sysinfo");

// The ID of the key's row; empty when there is none. nullopt after a failed query.
std::optional<QString> setting_key_id(const QString& key)
{
    RecordSet rs;
    // Ordered by ID, so the lowest ID is the one reported when a key has several rows.
    if (!rs.open(QStringLiteral("select ID from sysinfo where BH=? order by ID"), {key})) {
        show_db_error(kTable, QStringLiteral("数据查询失败！"));
        return std::nullopt;
    }
    // An empty QString here means no row exists, and the write takes the insert path.
    return rs.next() ? rs.text(0) : QString();
}

} // namespace

bool write_setting_key(const QString& key, const QString& value, const QString& description)
{
    const std::optional<QString> id = setting_key_id(key);
    // The lookup has already shown its error box, so the function only returns.
    if (!id)
        return false;
    if (!id->isEmpty()) {
        // The update matches on BH, not on the ID found, so every row carrying this key gets the
        // new value.
        if (!g_database.execute(QStringLiteral("update sysinfo set SZ=? where BH=?"), {value, key}))
            return show_db_error(kTable, QStringLiteral("数据更新出错啦！"));
        return true;
    }
    if (!insert_record(kTable, {{QStringLiteral("BH"), key}, {QStringLiteral("SZ"), value},
                                {QStringLiteral("MC"), description}}))
        return show_db_error(kTable, QStringLiteral("数据新增出错啦！"));
    return true;
}
