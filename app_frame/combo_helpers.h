#pragma once
// Combos whose items are table rows: each item shows a field of its row and
// carries the row's ID as its item data, so a window reads the chosen record's
// ID straight from the combo. Row IDs are 1 or more: item data 0 marks an added
// first item such as "--全部--".

#include <QString>

#include <optional>

class QComboBox;

// Fills the combo with the field of every row of the table for the condition
// (normalised in place; a condition starting with "and" works as a where clause).
// With an ID to select, that row's item is selected; without one, the only item
// when there is exactly one; otherwise none. A failed query shows the database
// error box (the table, "数据查询失败！") and leaves the combo empty.
bool fill_combo(const QString& table, QComboBox* combo, const QString& field, QString& condition,
                std::optional<qint64> id_to_select = std::nullopt);
bool fill_combo(const QString& table, QComboBox* combo, const QString& field, const QString& condition = QString(),
                std::optional<qint64> id_to_select = std::nullopt);

// Fills the combo with the MC of the rows of kfsj (warehouses), kjkm (accounts)
// or sysinfo (part system classes) that the operator may use (rights 911, 912,
// 914 + ID) and that have no child codes (leaf accounts only), in ID order. A
// first item text, when given, goes on top with item data 0; it is selected only
// when it is the combo's only item and no ID to select was given. A failed query
// shows the database error box (the table, "数据查询出错啦！").
bool fill_rights_filtered_combo(const QString& table, QComboBox* combo, const QString& condition = QString(),
                                const QString& first_item = QString(),
                                std::optional<qint64> id_to_select = std::nullopt);

// Selects the item of the record (typically one just picked in the record
// picker), adding the record's MC when the combo lacks it; selects nothing when
// the table has no such record.
bool show_record_in_combo(const QString& table, QComboBox* combo, const QString& id);

// The record ID (item data) of the chosen item as text; "-1" when no item is
// chosen or the item carries no record.
QString chosen_record_id(const QComboBox* combo);

// Escape pressed in a combo whose list is not open (an empty list never opens)
// closes nothing: the operator meant the list, not the window. Installed once
// for the whole program.
void keep_escape_in_combos();
