#pragma once
// 仓库: the warehouse list (kfsj) with an edit panel for the current warehouse,
// driven by a toolbar. Modal, opened by module code 5141.

#include "stock/warehouse_records.h"

#include <QDialog>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QToolBar;

class WarehouseWindow : public QDialog {
    Q_OBJECT
public:
    explicit WarehouseWindow(QWidget* parent = nullptr);

    // Rebuilds the list and loads its first row, or starts a new warehouse when
    // there is none.
    void list_warehouses();
    // The current row into the panel (mode "修改").
    void load_warehouse_row();
    // By button index: 1 新增, 2 保存, 3 删除, 5 导出, 6 打印, 8 关闭.
    void run_warehouse_toolbar(int index);
    void start_new_warehouse();
    bool save_warehouse_form();
    void delete_warehouse();

    // "新增" or "修改".
    QString mode() const { return mode_; }
    WarehouseRecord panel_record() const;
    DataGrid* grid() const { return grid_; }

private:
    QString current_row_id() const;

    DataGrid* grid_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QCheckBox* show_stopped_ = nullptr;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QComboBox* keeper_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QCheckBox* stopped_ = nullptr;
    QString mode_;
};

void register_warehouse_window();
