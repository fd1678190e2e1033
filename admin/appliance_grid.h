#pragma once
// Widget routines the appliance and service-item windows share: writing one
// saved record into its list row, the list's print preview, and the record
// combos of the editors.

#include <QString>
#include <QStringList>

#include <functional>

class DataGrid;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;

// Reads the record of the table by its ID and writes field i into column i of a
// row of the list: mode "新增" first inserts an empty row as the first data row
// and makes it current, any other mode overwrites the current row. PPID and LBID
// show the brand's and the category's name, SH "√" for '1', every other field
// its value (so an "ID" first field puts the record's ID into the "No" column).
// A failed query shows the database error box (the table, "数据查询出错啦！").
void put_record_into_grid_row(const QString& table, DataGrid* grid, const QStringList& fields, const QString& id,
                              const QString& mode);


// Clears the combo's selection, then selects the record whose BH is the code
// when exactly one row of the table has it.
void select_record_by_code(const QString& table, QComboBox* combo, const QString& code);
// Selects the record in the combo (adding it when missing; '-1' selects
// nothing) and shows its code (BH) in the code box.
void show_record_with_code(const QString& table, QComboBox* combo, QLineEdit* code_box, const QString& id);
// The code box shows the code (BH) of the combo's chosen record.
void show_code_of_choice(const QString& table, QComboBox* combo, QLineEdit* code_box);

// The 保存, 保存新增 and 取消 buttons of an editor: the first two run their
// handler, 取消 closes the editor unsaved.
QList<QPushButton*> make_save_buttons(QDialog* editor, const std::function<bool()>& save_and_close,
                                      const std::function<bool()>& save_and_new);
