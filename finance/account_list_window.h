#pragma once
// 帐户: the shop's cash accounts (under 1001) and bank accounts (under 1002)
// with their balances; add, change, delete, export, print and the ledger of one
// account. Opened modally by module code 5191.

#include <QDialog>

class DataGrid;
class QCheckBox;
class QMenu;
class QToolBar;

class AccountListWindow : public QDialog {
    Q_OBJECT
public:
    explicit AccountListWindow(QWidget* parent = nullptr);

    void set_up_account_list();
    void fill_account_list();
    // 1 新增 (menu 父项目), 2 修改, 3 删除, 5 导出, 6 打印, 8 关闭.
    void run_account_list_toolbar(int index);
    void add_cash_account();
    void add_bank_account();
    // Menu 明细帐目 of the right-click menu.
    void open_account_ledger_from_list();

    DataGrid* grid() const { return grid_; }
    QCheckBox* show_stopped() const { return show_stopped_; }
    QMenu* parent_menu() const { return parent_menu_; }
    QMenu* row_menu() const { return row_menu_; }

private:
    QString current_id() const;
    void add_account_under(const QString& group_code);

    QToolBar* toolbar_ = nullptr;
    DataGrid* grid_ = nullptr;
    QCheckBox* show_stopped_ = nullptr;
    QMenu* parent_menu_ = nullptr;
    QMenu* row_menu_ = nullptr;
};

void register_account_list_window();
