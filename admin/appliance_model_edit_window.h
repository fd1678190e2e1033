#pragma once
// 电器资料编辑: the editor of one brand, category or model, one tab page per
// table. The opener sets g_appliance_edit_table ("dqpp", "dqlb", "dqxh") and
// g_appliance_edit_id ("" for a new record) and hands the mode ("新增" or "修改")
// as the tag. After a save the list row of the open ApplianceCategoryWindow is
// refreshed. Registered as "ApplianceModelEditWindow".

#include "admin/appliance_records.h"

#include <QDialog>
#include <QString>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

class ApplianceModelEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit ApplianceModelEditWindow(const QString& tag, QWidget* parent = nullptr);

    // Created: fills the combos, shows the page of the table and, in mode "修改",
    // the record; in mode "新增" empties the code, name, initials and remark boxes
    // and keeps the rest.
    void set_up_appliance_editor();
    // The form's values as a record of the edited table.
    ApplianceRecord form_record() const;
    // Validates and writes the record; true when written.
    bool save_appliance_record();
    // 保存 (then closes) and 保存新增 (then a new record in the same window).
    bool save_and_close();
    bool save_and_new();

    // Events of the form.
    void brand_chosen_for_category();
    void brand_chosen_for_model();
    void category_chosen_for_model();
    void category_brand_code_entered();
    void pick_partner();
    void append_parameter_row();
    void insert_parameter_row();
    void delete_parameter_row();

    const QString& mode() const { return tag_; }
    QTabWidget* tabs() const { return tabs_; }
    DataGrid* parameter_grid() const { return parameters_; }
    QWidget* parameter_panel() const { return parameter_panel_; }
    // Controls by page.
    QLineEdit *brand_code = nullptr, *brand_name = nullptr, *brand_initials = nullptr, *brand_remark = nullptr;
    QCheckBox* after_sales = nullptr;
    QComboBox* partner = nullptr;
    QLineEdit *category_code = nullptr, *category_name = nullptr, *category_initials = nullptr,
              *category_remark = nullptr, *category_brand_code = nullptr;
    QComboBox* category_brand = nullptr;
    QLineEdit *model_code = nullptr, *model_name = nullptr, *model_remark = nullptr, *model_brand_code = nullptr,
              *model_category_code = nullptr;
    QComboBox *model_brand = nullptr, *model_category = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* build_brand_page();
    QWidget* build_category_page();
    QWidget* build_model_page();
    void show_record(const ApplianceRecord& record);
    void refresh_list_row(const ApplianceRecord& record);

    QString tag_;
    QTabWidget* tabs_ = nullptr;
    DataGrid* parameters_ = nullptr;
    QWidget* parameter_panel_ = nullptr;
    QToolButton* partner_pick_ = nullptr;
};
