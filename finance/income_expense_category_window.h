#pragma once
// 收支类别: the income subjects (under 6051) and expense subjects (under 6402)
// by class, with add, edit, delete, export and print. Opened modally by module
// code 5221.

#include <QDialog>

class DataGrid;
class QToolBar;

class IncomeExpenseCategoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit IncomeExpenseCategoryWindow(QWidget* parent = nullptr);
    ~IncomeExpenseCategoryWindow() override;

    void init_income_expense_categories();
    // The class grid's cursor moved (also after a subject was saved).
    void show_category_subjects();
    void list_category_subjects();
    // 1 新增, 2 编辑, 3 删除, 5 导出, 6 打印, 8 关闭.
    void run_category_toolbar(int index);

    DataGrid* classes() const { return classes_; }
    DataGrid* subjects() const { return subjects_; }
    // The code of the selected class ("6051", "6402"); empty on the title row.
    QString current_class() const;

private:
    QToolBar* toolbar_ = nullptr;
    DataGrid* classes_ = nullptr;
    DataGrid* subjects_ = nullptr;
};

// Refreshes the subject grid of the open category window, if one is open.
void refresh_open_category_window();

void register_income_expense_category_window();
