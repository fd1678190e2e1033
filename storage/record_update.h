#pragma once
// Writes to a stored record that another computer may have deleted since the
// form read it: an update that changed no row stored nothing, and is never
// reported as done.

#include <QString>
#include <QVariantList>

// "此记录已被其他电脑删除，不能保存！"
QString record_deleted_message();
