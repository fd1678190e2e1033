#pragma once
// ImportWizardWindow (导入操作向导): turns the rows of one sheet of an .xls
// workbook into new repair orders, service items and phrases, or parts. Page 1
// picks the file, the sheet and the target; page 2 pairs the sheet's columns
// with the target's fields, fixes the state, class or category for every row,
// chooses the rows and imports (import_records.h).

#include "admin/import_records.h"

#include <QDialog>

class BalloonTip;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class ImportWizardWindow : public QDialog {
    Q_OBJECT
public:
    explicit ImportWizardWindow(QWidget* parent = nullptr);

    // 打开EXCEL文档: asks for the workbook and lists its sheets.
    void open_workbook();
    // Lists the sheets of the workbook at path, a hidden one marked "（隐藏）",
    // and chooses the one the workbook opens on; false (with the message) when
    // it is no workbook.
    bool load_workbook(const QString& path);
    // 下一步 >>: reads the sheet, its columns and the target's fields; page 2.
    bool import_next_step();
    // 取列: the columns of the title row again (their pairs are dropped).
    void read_sheet_columns();
    bool prepare_import_targets();
    // A link of the field menu: pairs the current column with the field.
    void pair_current_column(const QString& field_id);
    // Delete on the column list: drops the current column's pair.
    void clear_current_pair();
    // 同名自动对应.
    void auto_pair();
    // 导　入: checks the choices and imports; closes the window on success.
    bool run_import();
    // Shows the field menu at a screen position (right click on the column list).
    void show_field_menu(const QPoint& global_pos);

    QTabWidget* pages() const { return pages_; }
    QLineEdit* path_box() const { return path_; }
    QComboBox* sheet_combo() const { return sheets_; }
    QRadioButton* target_option(int index) const { return targets_[index]; }
    QLineEdit* title_row_box() const { return title_row_; }
    QLineEdit* start_row_box() const { return start_row_; }
    QLineEdit* end_row_box() const { return end_row_; }
    QTreeWidget* column_list() const { return columns_list_; }
    QTreeWidget* field_list() const { return fields_list_; }
    QTreeWidget* choice_tree() const { return tree_; }
    QComboBox* class_combo() const { return class_combo_; }
    QLabel* class_label() const { return class_label_; }
    BalloonTip* balloon() const { return balloon_; }
    // The text of the last check that failed in run_import (shown in a balloon).
    QString last_hint() const { return last_hint_; }
    const QString& field_menu() const { return menu_; }
    const QString& target_table() const { return table_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show_columns();
    void tree_item_changed(QTreeWidgetItem* item);
    void hint(QWidget* beside, const QString& text);
    QList<qint64> ticked_leaves(QTreeWidgetItem* root) const;

    QTabWidget* pages_ = nullptr;
    QLineEdit* path_ = nullptr;
    QComboBox* sheets_ = nullptr;
    QRadioButton* targets_[3] = {};
    QLineEdit* title_row_ = nullptr;
    QLineEdit* start_row_ = nullptr;
    QLineEdit* end_row_ = nullptr;
    QTreeWidget* columns_list_ = nullptr;
    QTreeWidget* fields_list_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QLabel* class_label_ = nullptr;
    QComboBox* class_combo_ = nullptr;
    BalloonTip* balloon_ = nullptr;
    BalloonTip* hint_balloon_ = nullptr;

    XlsRows sheet_;
    QString table_;
    QList<ImportField> fields_;
    QList<SheetColumn> columns_;
    QString menu_;
    QString last_hint_;
    bool tree_updating_ = false;
};

void register_import_wizard_window();
