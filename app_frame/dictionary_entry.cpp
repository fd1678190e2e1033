/*
 * Adds one entry to the jcxx table once the dictionary window's right is granted: the operator
 * types a name, and that name (MC) with the class code (LBBM) is saved as a new record.
 */
#include "app_frame/dictionary_entry.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "app_frame/window_rights.h"
#include "storage/database.h"

bool add_dictionary_entry(const QString& class_code, QWidget* parent)
{
    // The entry is written under the dictionary's right; the write checks it again.
    if (!window_rights_granted(QStringLiteral("DictionaryWindow"), QString()))
        return false;
    const std::optional<QString> name =
        ask_input(QStringLiteral("请输入新条目的名称："), QStringLiteral("新增条目"), QString(), false, parent);
    if (!name)
        return false;
    // A name of blanks only is refused, but a name with blanks around it is saved untrimmed.
    if (name->trimmed().isEmpty() || class_code.isEmpty()) {
        show_message(QStringLiteral("保存失败！"));
        return false;
    }
    return save_record(QStringLiteral("jcxx"), {{QStringLiteral("MC"), *name}, {QStringLiteral("LBBM"), class_code}},
                       QString());
}
