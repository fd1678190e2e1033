#pragma once
// SettingKey rows of sysinfo: one switch or value per row, found by its key BH
// ("9997_61", "9996_01", ...). A switch is on when its SZ is '真'; any other
// value, and a missing row, is off.

#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QString>

// SZ of the row with the key; empty when there is none. A failed query shows the
// database error box and gives the empty text. read_setting and setting_is_on
// under the names the settings windows use.
inline QString read_setting_key(const QString& key)
{
    return read_setting(key);
}
inline bool setting_key_on(const QString& key)
{
    return setting_is_on(key);
}

// Writes the value of the key: updates the row when the key has one, otherwise
// inserts it with its description MC. Runs inside the caller's transaction, if
// any. A failed statement shows the database error box and gives false.
bool write_setting_key(const QString& key, const QString& value, const QString& description);
