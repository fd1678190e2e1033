#pragma once
// Writes to a stored record that another computer may have deleted since the
// form read it: an update that changed no row stored nothing, and is never
// reported as done.

#include <QString>
#include <QVariantList>

// "此记录已被其他电脑删除，不能保存！"
QString record_deleted_message();

// An update of a stored record (or records): like execute_or_show_error, and
// when it changed no row shows record_deleted_message() and returns false.
// save_record's update goes through it.
bool update_stored_record(const QString& sql, const QVariantList& params, const QString& context,
                          const QString& message);
